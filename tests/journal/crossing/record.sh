#!/bin/bash
# Records the crossing journals' run in a real window: the Linux game under
# Xvfb, or the Windows game under Wine. The same steps on both: the menu by
# keys, the best 20 shown, a game started, a ball placed and thrown with the
# mouse, a second throw, then the window closed. Kept as the way the files
# beside it were made; the test replays them, it does not record.
# Usage: QV_XCLOSE=build/tests/sdl/x_close record.sh WORKDIR OUT.journal GAME [WINE PREFIX]
set -u
out=$2 game=$3 wine=${4:-} prefix=${5:-}
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../x_session.sh"
begin_test "$1" xdotool xwd md5sum
start_x_session
if [ -n "$wine" ]; then
    source "$here/../../win32/wine_x.sh"
    start_wine_session "$prefix" "$wine"
    start_game() { start_app "$wine" "$game" --zoom 1 --mute --record "$(win_path "$out")"; }
else
    export SDL_AUDIODRIVER=dummy
    start_game() { start_app "$game" --zoom 1 --mute --record "$out"; }
fi
press() {
    xdotool mousemove --window "$wid" "$1" "$2"
    settle 200
    xdotool mousedown "$3"
    sleep 0.1
    xdotool mouseup "$3"
}
start_game
settle 2000
keys Down Down Return      # the best 20
keys Return Up Up Return   # back, then start throwing
settle 1000
press 290 17 1
settle 300
press 300 302 1
settle 1500
press 520 17 1
settle 300
press 330 302 1
settle 1500
"${QV_XCLOSE:?the x_close tool of the Linux build}" "$wid"
wait_for '! kill -0 "$app_pid" 2>/dev/null' 10 || fail "the game did not end"
wait "$app_pid"
status=$? app_pid=""
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/app.err")"
echo "recorded $(wc -l <"$out") lines in $out"
