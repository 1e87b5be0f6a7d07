#!/bin/bash
# The real game under its own Xvfb, SDL's dummy audio driver unless told:
#   - start-up: from exec to the first picture that is not all black (the
#     first drawn title frame), less the time the main thread slept before it
#     (first_frame_shim, preloaded, notes both); median of RUNS starts;
#   - resident memory at the main menu with the built-in synth and without it
#     (an audio driver that cannot open leaves no synth);
#   - processor use per thread (perf) over 10 s while the main menu waits;
#   - processor use while a striking throw runs at speed 3 (level 4, frame 1:
#     click on pixel (220, 17), drag from (300, 302) to (330, 302)), over the
#     6 s after the release, and a picture of the throw in WORK.
# Usage: game_costs.sh GAME SHIM [SDL_AUDIODRIVER] [RUNS]
set -u
game=$1 shim=$2 audio=${3:-dummy} runs=${4:-5}
work=${WORK:-$(mktemp -d)}
xvfb_pid="" game_pid=""
trap '[ -n "$game_pid" ] && kill $game_pid 2>/dev/null; [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; wait 2>/dev/null' EXIT
# A display file left in a reused WORK folder would be read before Xvfb writes its own.
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" SDL_DISKAUDIOFILE=$work/disk.raw
wid() { xdotool search --name '^Quorvindelle/S$' 2>/dev/null | head -n1; }
stop_game() { kill "$game_pid" 2>/dev/null; wait "$game_pid" 2>/dev/null; game_pid=""; }
# Starts the game with SDL_AUDIODRIVER=$1, waits for its window.
start_game() {
    SDL_AUDIODRIVER=$1 "$game" >/dev/null 2>"$work/err" &
    game_pid=$!
    for _ in $(seq 100); do [ -n "$(wid)" ] && return; sleep 0.1; done
}

startup() {  # $1: SDL_AUDIODRIVER
    local i t0 ms=()
    for ((i = 0; i < runs; i++)); do
        rm -f "$work/first"
        t0=$((${EPOCHREALTIME/./} * 1000))  # no fork: taken just before the game is started
        SDL_AUDIODRIVER=$1 QV_FIRST_FRAME_LOG=$work/first LD_PRELOAD=$shim "$game" >/dev/null 2>&1 &
        game_pid=$!
        for _ in $(seq 100); do [ -s "$work/first" ] && break; sleep 0.05; done
        stop_game
        ms+=("$(awk -v t0="$t0" '{ v[$1] = $2 } END { printf "%.1f %.1f %.1f %.1f", (v["first_present_ns"] - t0) / 1e6, (v["first_drawn_ns"] - t0 - v["slept_before_ns"]) / 1e6, v["slept_before_ns"] / 1e6, (v["loaded_ns"] - t0) / 1e6 }' "$work/first")")
    done
    printf '%s\n' "${ms[@]}" | sort -n -k2 | awk -v d="$1" '{ a[NR] = $0 } END { split(a[int((NR + 1) / 2)], m, " "); printf "start-up, SDL_AUDIODRIVER=%s (median of %d): first picture %s ms, first drawn title frame %s ms after exec (less %s ms slept before it); libraries loaded at %s ms\n", d, NR, m[1], m[2], m[3], m[4] }'
}

memory() {
    local driver rss
    for driver in "$audio" no-such-driver; do
        start_game "$driver"
        sleep 10
        rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$game_pid/status")
        echo "resident memory at the main menu, SDL_AUDIODRIVER=$driver ($( [ "$driver" = "$audio" ] && echo with || echo without) the built-in synth): $((rss / 1024)) MiB ($rss kB)"
        stop_game
    done
}

per_thread() {  # $1: what, $2: seconds
    perf stat --per-thread -e task-clock -p "$game_pid" -- sleep "$2" 2>&1 |
        awk -v s="$2" -v what="$1" '/task-clock/ { ms = $2; gsub(",", "", ms); total += ms; line = line sprintf("  %s %.2f %%\n", $1, ms / (10 * s)) }
            END { printf "%s: whole process %.2f %% of one core over %d s\n%s", what, total / (10 * s), s, line }'
}

idle_and_throw() {
    local w
    start_game "$audio"
    sleep 10  # the title and the layouts; then the main menu waits
    per_thread "main menu waiting, SDL_AUDIODRIVER=$audio" 10
    w=$(wid)
    xdotool key --window "$w" Return  # Play: frame 1, the placement waits for a click
    sleep 2
    xdotool mousemove 220 17 mousedown 1 sleep 0.1 mouseup 1
    sleep 0.5
    xdotool mousemove 300 302 mousedown 1 sleep 0.1 mousemove 315 302 sleep 0.05 mousemove 330 302 sleep 0.1 mouseup 1
    (sleep 1.5; import -window root -crop 640x702+0+0 +repage "$work/throw.png" 2>/dev/null) &
    per_thread "striking throw at speed 3, the 6 s after the release" 6
    wait $!
    stop_game
}

startup "$audio"
startup no-such-driver
memory
idle_and_throw
echo "pictures in $work"
