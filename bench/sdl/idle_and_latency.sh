#!/bin/bash
# The game under its own Xvfb: processor use over 10 s while the main menu
# waits for a key (whole process and per thread), then the time from a key
# (Down) to the changed picture.
# Usage: idle_and_latency.sh GAME X_LATENCY [SDL_AUDIODRIVER]
set -u
game=$1 latency=$2 audio=${3:-dummy}
work=$(mktemp -d)
xvfb_pid="" game_pid=""
trap '[ -n "$game_pid" ] && kill $game_pid 2>/dev/null; [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" SDL_AUDIODRIVER=$audio
"$game" 2>"$work/err" &
game_pid=$!
sleep 10  # the title and the layouts; then the main menu waits for a key
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
declare -A before
for t in /proc/$game_pid/task/*; do before[$t]=$(ticks "$game_pid/task/${t##*/}"); done
t0=$(ticks $game_pid)
sleep 10
t1=$(ticks $game_pid)
echo "audio driver $audio: whole process $(awk "BEGIN { printf \"%.2f\", ($t1 - $t0) * 100 / ($hz * 10) }") % of one core over 10 s at the main menu"
for t in /proc/$game_pid/task/*; do
    id=${t##*/}
    now=$(ticks "$game_pid/task/$id")
    echo "  thread $id ($(cat "$t/comm")): $(awk "BEGIN { printf \"%.2f\", ($now - ${before[$t]:-0}) * 100 / ($hz * 10) }") %"
done
if command -v perf >/dev/null; then
    ms=$(perf stat -x, -e task-clock -t "$game_pid" -- sleep 10 2>&1 | awk -F, '/task-clock/ { print $1 }')
    echo "  main thread by perf: $(awk "BEGIN { printf \"%.2f\", $ms / 100 }") % over 10 s ($ms ms of processor time)"
fi
wid=$(xdotool search --name '^Quorvindelle/S$' | head -n1)
"$latency" "$wid" Down 15 | tail -n1
