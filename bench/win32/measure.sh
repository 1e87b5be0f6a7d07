#!/bin/bash
# Figures for the Windows game under Wine, printed, never judged (the machine
# is shared): on a private Xvfb with openbox, in a Wine prefix of its own,
#   - the first drawn title frame: milliseconds from start to the first
#     picture that is not black below the first text row (where "midi---no"
#     may stand before the title), the game against minimal_window.exe (the
#     least a Win32 window program does), started in turn RUNS times; the
#     medians and their ratio (goal: at most 1.2), and the medians of the
#     first sight of each one's window, which splits the program's start
#     from the window's making and first drawing;
#   - the game's own wake-ups a second while it waits: at the main menu, at
#     the placement and in the name entry (goal 0), with Wine's HID bus
#     driver off: the voluntary and involuntary context switches of every
#     thread of the game's process over 10 s (the wineserver's are not the
#     game's).
# Usage: bench/win32/measure.sh GAME.exe [RUNS] [PREFIX]
set -u
game=$(readlink -f "$1") runs=${2:-7} prefix=${3:-$PWD/build-windows/wineprefix-bench}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tests/x_session.sh"
begin_test "$(mktemp -d)/measure" xdotool openbox wine wineserver x86_64-w64-mingw32-gcc cc
x86_64-w64-mingw32-gcc -O2 -mwindows -o "$work/minimal_window.exe" "$here/minimal_window.c" || fail "cannot build minimal_window.exe"
cc -O2 -o "$work/first_frame" "$here/first_frame.c" -lX11 || fail "cannot build first_frame (libx11-dev)"
start_x_session 1280x1024
openbox >/dev/null 2>&1 &
track $!
mkdir -p "$prefix" "$prefix.home"
export WINEPREFIX=$prefix HOME=$prefix.home WINEDEBUG=-all WINEDLLOVERRIDES="winebus.sys=d"
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null; end_test' EXIT
wineserver -p
wine wineboot >/dev/null 2>&1

# first_time NAME PROGRAM ARG...: the milliseconds to its first drawn frame
# and to the first sight of its window.
first_time() {
    local name=$1 t
    shift
    "$work/first_frame" "$name" 30 18 >"$work/t" &
    local probe=$!
    "$@" >/dev/null 2>&1 &
    local pid=$!
    wait "$probe"
    t=$(cat "$work/t")
    sleep 0.3
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "$t"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One of each first, unmeasured: the files come into the page cache.
first_time "Minimal window" wine "$work/minimal_window.exe" >/dev/null
first_time "Quorvindelle/S" wine "$game" --zoom 1 --mute >/dev/null
: >"$work/minimal.txt"
: >"$work/game.txt"
for ((i = 0; i < runs; i++)); do
    first_time "Minimal window" wine "$work/minimal_window.exe" >>"$work/minimal.txt"
    first_time "Quorvindelle/S" wine "$game" --zoom 1 --mute >>"$work/game.txt"
done
field() { awk -v c="$1" '{ print $c }' "$2"; }
m=$(field 1 "$work/minimal.txt" | median)
g=$(field 1 "$work/game.txt" | median)
echo "first drawn frame, median of $runs: minimal window $m ms ($(field 1 "$work/minimal.txt" | tr '\n' ' ')), game $g ms ($(field 1 "$work/game.txt" | tr '\n' ' '))"
awk -v g="$g" -v m="$m" 'BEGIN { printf "game / minimal window: %.2f (goal at most 1.2)\n", g / m }'
echo "window first seen, median of $runs: minimal window $(field 2 "$work/minimal.txt" | median) ms, game $(field 2 "$work/game.txt" | median) ms"

# switches PID: the context switches of all the process's threads so far.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
wakeups() {
    local a b
    a=$(switches "$app_pid")
    sleep 10
    b=$(switches "$app_pid")
    awk -v a="$a" -v b="$b" -v what="$1" 'BEGIN { printf "wake-ups a second %s: %.1f\n", what, (b - a) / 10 }'
}
start_app wine "$game" --zoom 1 --mute
sleep 12
xdotool windowactivate --sync "$wid" 2>/dev/null
wakeups "at the main menu"
xdotool key Return
sleep 2
wakeups "at the placement"
xdotool mousemove --window "$wid" 300 100 click 3
sleep 2
xdotool key --delay 150 Down Down Down Return
sleep 2
wakeups "in the name entry"
