#!/bin/bash
# Under a Wayland compositor that offers no input seat (weston's headless
# backend), SDL's Wayland driver would crash while it starts: the game says
# it cannot open a window, in one line naming the compositor, and ends with
# status 1; also when SDL_VIDEODRIVER=wayland asks for it with an X display
# named as well. Without XDG_RUNTIME_DIR (or with one that names no folder)
# the compositor's socket cannot be found: one line says so, not the Wayland
# library's own lines and a "no display".
# Usage: wayland_no_seat.sh WORKDIR GAME
set -u
game=$2
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
begin_test "$1" weston
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket="quorvindelle-noseat-$$"
weston -B headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
track $!
wait_for '[ -S "$XDG_RUNTIME_DIR/$socket" ]' 10
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not start: $(tail -3 "$work/weston.log")"

# SDL_VIDEODRIVER=wayland is Wayland even with an X display named too.
for case in "wayland|" "|" "wayland|:97"; do
    driver=${case%|*} display=${case#*|}
    env -u DISPLAY ${display:+DISPLAY=$display} WAYLAND_DISPLAY="$socket" SDL_VIDEODRIVER="$driver" SDL_AUDIODRIVER=dummy \
        timeout 20 "$game" --mute >"$work/out" 2>"$work/err"
    status=$?
    on=$(printf '%s' "${display:+, DISPLAY=$display}${driver:+, SDL_VIDEODRIVER=$driver}" | sed 's/^, / on /')
    want="quorvindelle: cannot open a window$on: the Wayland compositor $socket offers no input seat (no keyboard or pointer), and SDL cannot start without one"
    [ "$status" -eq 1 ] && [ "$(cat "$work/err")" = "$want" ] ||
        fail "SDL_VIDEODRIVER='$driver' DISPLAY='$display': status $status, $(cat "$work/err")"
    echo "ok: SDL_VIDEODRIVER='$driver' DISPLAY='$display': $(cat "$work/err")"
done

# No runtime folder: the socket's folder is the cause, said once.
for dir in "" "$work/nowhere"; do
    if [ -z "$dir" ]; then
        runtime=(-u XDG_RUNTIME_DIR) why="XDG_RUNTIME_DIR is not set"
    else
        runtime=(XDG_RUNTIME_DIR="$dir") why="XDG_RUNTIME_DIR=$dir names no folder"
    fi
    env -u DISPLAY "${runtime[@]}" WAYLAND_DISPLAY="$socket" SDL_AUDIODRIVER=dummy \
        timeout 20 "$game" --mute >"$work/out" 2>"$work/err"
    status=$?
    want="quorvindelle: cannot open a window: $why, so the Wayland compositor's socket (WAYLAND_DISPLAY=$socket) cannot be found"
    [ "$status" -eq 1 ] && [ "$(cat "$work/err")" = "$want" ] ||
        fail "XDG_RUNTIME_DIR='$dir': status $status, $(cat "$work/err")"
    echo "ok: XDG_RUNTIME_DIR='$dir': $(cat "$work/err")"
done
