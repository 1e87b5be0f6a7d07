#!/bin/bash
# The window under a Wayland compositor, with SDL's Wayland driver: weston on
# its X11 backend, as a client of a private Xvfb (SDL crashes under weston's
# headless backend, which has no input seat). xdotool's input reaches the X11
# window of weston, which hands it to the focused Wayland window, so keys,
# pointer and the frame's close button are real Wayland input; the picture is
# read back from the Xvfb root window.
#   - the probe: its title as sent to the compositor, the pointer mapped to
#     picture pixels, a quick click seen held, keys and text, and the close
#     button of the frame (libdecor) ending it with status 0; its maximize
#     button: the picture scaled to fit and centred, as fullscreen shows it,
#     and the pointer mapped back through that;
#   - the game: the title's closing frame on screen equals the headless one
#     pixel for pixel, and the close button ends it with status 0;
#   - the game on an output of scale 2 (with the headless runner): the window
#     asks for the output's pixels, and its menu is on screen as the
#     headless menu with every picture pixel a solid 2x2 block, crisp.
# The compositor places the window (here, weston anywhere on its output), so
# the picture is looked for on the screen.
# Usage: wayland_test.sh WORKDIR PROBE FIND_PICTURE SHARP_CHECK [TITLE_FRAME GAME [HEADLESS]]
# Exit status 77 (skipped) only when Xvfb cannot start.
set -u

probe=$2 find_picture=$3 sharp_check=$4 title_frame=${5:-} game=${6:-} headless=${7:-}
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
on_fail() { [ -f "$work/weston.log" ] && tail -5 "$work/weston.log"; }
begin_test "$1" weston xdotool import

# Weston on Xvfb (of $1, default 1280x1024) with an output of scale $2
# (default 1), 1100x900 in the desktop's units.
start_weston() {
    start_x_session "${1:-1280x1024}"
    echo "Xvfb on $DISPLAY"
    export XDG_RUNTIME_DIR="$work/runtime"
    rm -rf "$XDG_RUNTIME_DIR"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    socket="quorvindelle-test-$$"
    # No idle blanking or lock, whatever the test's pace, and no panel, which
    # would lie over the top of a window placed high.
    printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n' >"$work/weston.ini"
    weston -B x11-backend.so --config="$work/weston.ini" --socket="$socket" --use-pixman --width=1100 --height=900 \
        --scale="${2:-1}" >"$work/weston.log" 2>&1 &
    weston_pid=$!
    track "$weston_pid"
    wait_for '[ -S "$XDG_RUNTIME_DIR/$socket" ]' 10 || fail "weston did not start"
    sleep 1  # its shell draws the desktop first
    echo "weston on Wayland socket $socket, output scale ${2:-1}"
}

stop_weston() {
    end_process "$weston_pid"
    weston_pid=""
    cleanup_x_session
}

start_weston

# Under the sanitizers, leak checking is off for these clients: SDL's Wayland
# driver loads libdecor's frame plugin, cairo and fontconfig, which keep
# allocations to the end (all of them in those system libraries).
in_wayland() {
    env -u DISPLAY WAYLAND_DISPLAY="$socket" SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
}

codes() { awk '$1 == "key" { printf "%s ", $2 }' "$work/app.out"; }
last_mouse() { awk '$1 == "mouse" { m = $2 " " $3 " " $4 " " $5 } END { print m }' "$work/app.out"; }
expect_codes() {
    local want="$1 " what=$2
    wait_for '[ "$(codes)" = "$want" ]' 5 || fail "$what: key buffer got '$(codes)', want '$want'"
    echo "ok: $what"
}
expect_mouse() {
    local want=$1 what=$2
    wait_for '[ "$(last_mouse)" = "$want" ]' 5 || fail "$what: mouse state '$(last_mouse)', want '$want'"
    echo "ok: $what -> $want"
}
shoot() { import -window root "$1" 2>/dev/null; }

# The frame's close button (libdecor's), right of the title above the
# picture's top-right corner at ($1, $2), moved to from the screen's far
# corner, outside weston's window (see the probe's first move below).
click_close() {
    xdotool mousemove $(xdotool getdisplaygeometry | awk '{ print $1 - 1, $2 - 1 }') \
        mousemove $(($1 + 624)) $(($2 - 13)) click 1
}

expect_end() {
    local status
    wait_for '! kill -0 "$app_pid" 2>/dev/null' 3 || fail "$1 still runs after its close button"
    wait "$app_pid"
    status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "$1 ended with status $status: $(tail -3 "$work/app.err")"
    echo "ok: $1 closed with its frame's close button, status 0"
}

probe_test() {
    WAYLAND_DEBUG=client in_wayland "$probe" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    wait_for 'grep -q ready "$work/app.out"' 10 || fail "probe not ready: $(tail -3 "$work/app.err")"
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Quorvindelle/S")' "$work/app.err" ||
        fail "no title Quorvindelle/S sent to the compositor"
    echo "ok: the window's title, as sent to the compositor: Quorvindelle/S"
    cp "$work/app.err" "$work/probe_protocol.log"
    # Never larger: the largest size asked for is the picture's width, and the
    # picture's height with the frame's title bar above it.
    local max
    max=$(grep -o 'xdg_toplevel@[0-9]*\.set_max_size([0-9]*, [0-9]*)' "$work/app.err" | tail -n1)
    [[ "$max" =~ set_max_size\(640,\ 7[0-9][0-9]\) ]] || fail "the window's maximum size: '$max'"
    echo "ok: the window's maximum size: ${max#*.}"
    # The middle of weston's output is inside the picture wherever the
    # window went; where the pointer lands there tells where the picture is.
    # A busy machine may map the window late: move in again until the motion
    # is seen. Each try comes from outside weston's own X window: weston
    # follows X's pointer by its moves, and only an entry into its window
    # sets where its pointer is outright (a move it missed would otherwise
    # shift its pointer from X's for the rest of the test).
    wait_for 'xdotool mousemove 1200 1000 mousemove 550 450; sleep 0.2; [ -n "$(last_mouse)" ]' 10 ||
        fail "no pointer motion reached the window"
    read -r col y _ <<<"$(last_mouse)"
    ox=$((550 - col)) oy=$((450 - (702 - y)))
    echo "ok: the picture is at ($ox, $oy) on the screen"
    shoot "$work/probe_wayland.png"
    xdotool mousemove $((ox + 100)) $((oy + 200))
    expect_mouse "100 502 0 0" "the pointer at picture pixel (100, 200)"
    xdotool click 1
    expect_mouse "100 502 0 0" "a quick click"
    grep -q '^mouse 100 502 -1 0$' "$work/app.out" || fail "the quick click was never seen held"
    echo "ok: the quick click was seen held"
    xdotool key --delay 30 q Return Left
    xdotool type --delay 30 'aZ'
    expect_codes "113 13 29 97 90" "keys and typed text"
    maximize_test
    # Maximized, the frame spans the output: its close button is at the right.
    click_close $((1100 - 640)) "$title_h"
    expect_end "the probe"
}

# The frame's maximize button (left of the close button) enlarges the window
# to the output all the same: the picture is then laid out as fullscreen
# lays it out, scaled sharply to the height under the title bar and centred
# on black, and the pointer maps back through that scale.
maximize_test() {
    local max_h w x px py
    xdotool mousemove 1099 899  # weston draws its pointer: into a margin
    sleep 0.3
    shoot "$work/probe_unmaximized.png"
    convert "$work/probe_unmaximized.png" -crop 640x702+$ox+$oy +repage "$work/probe_want.png"
    max_h=$(grep -o 'xdg_toplevel@[0-9]*\.set_max_size(640, [0-9]*)' "$work/probe_protocol.log" | tail -n1 | grep -o '[0-9]*)$' | tr -d ')')
    title_h=$((max_h - 702))
    xdotool mousemove $((ox + 624 - 32)) $((oy - 13)) click 1 mousemove 1099 899
    # 1100 x (900 - the title bar): the picture fills the height, centred.
    client_h=$((900 - title_h))
    w=$(awk -v h="$client_h" 'BEGIN { printf "%d", 640 * h / 702 + 0.5 }')
    x=$(((1100 - w) / 2))
    wait_for 'shoot "$work/screen.png" && convert "$work/screen.png" -crop 1060x$client_h+0+$title_h +repage "$work/client.png" &&
              "$sharp_check" "$work/client.png" "$work/probe_want.png" $x 0 $w $client_h >"$work/check.out"' 10 ||
        fail "maximized: the picture is not scaled into ($x, 0) ${w}x$client_h under the title bar: $(cat "$work/check.out") (screen: $work/screen.png)"
    cp "$work/screen.png" "$work/probe_maximized.png"
    echo "ok: maximized, the picture fills ${w}x$client_h centred at x = $x: $(cat "$work/check.out")"
    # The screen pixel whose centre lies in picture pixel (300, 400).
    px=$(awk -v w="$w" 'BEGIN { printf "%d", int(300.5 * w / 640) }')
    py=$(awk -v h="$client_h" 'BEGIN { printf "%d", int(400.5 * h / 702) }')
    xdotool mousemove $((x + px)) $((title_h + py))
    expect_mouse "300 302 0 0" "maximized, the pointer at picture pixel (300, 400)"
}

game_test() {
    local n at=""
    "$title_frame" "$work/title_expected.png" || fail "no headless title frame"
    # Weston draws its pointer into its picture: out of the way, in a corner
    # no window reaches.
    xdotool mousemove 0 899
    in_wayland "$game" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    for ((n = 0; n < 200; n++)); do
        kill -0 "$app_pid" 2>/dev/null || fail "the game ended: $(cat "$work/app.err")"
        shoot "$work/screen.png"
        at=$("$find_picture" "$work/screen.png" "$work/title_expected.png") && break
        sleep 0.1
    done
    [ -n "$at" ] || fail "no screenshot shows the headless title frame (last: $work/screen.png)"
    cp "$work/screen.png" "$work/game_wayland.png"
    echo "ok: the title's closing frame is on screen at ($at), pixel for pixel"
    click_close $at
    expect_end "the game"
}

# Scale 2: the window's buffer has the output's pixels (twice the window's
# units each way), and the picture in it is the headless one with each pixel
# a solid 2x2 block: nothing blurred by the compositor's own scaling.
scale2_test() {
    printf 'idle\nshot menu_want.png\n' >"$work/menu.script"
    (cd "$work" && "$headless" menu.script >headless.log 2>&1) || fail "headless run: $(cat "$work/headless.log")"
    convert "$work/menu_want.png" -sample 200% "$work/menu_want2.png"
    stop_weston
    start_weston 2400x2000 2
    xdotool mousemove 0 1799
    WAYLAND_DEBUG=client in_wayland "$game" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    local at=""
    for ((n = 0; n < 60; n++)); do
        kill -0 "$app_pid" 2>/dev/null || fail "the game ended: $(tail -3 "$work/app.err")"
        shoot "$work/screen2.png"
        at=$("$find_picture" "$work/screen2.png" "$work/menu_want2.png") && break
        sleep 0.3
    done
    [ -n "$at" ] || fail "at scale 2 no screenshot shows the menu in 2x2 blocks (last: $work/screen2.png)"
    grep -q 'wl_surface@[0-9]*\.set_buffer_scale(2)' "$work/app.err" ||
        fail "the window did not ask for the output's pixels (no set_buffer_scale(2))"
    echo "ok: at output scale 2 the buffer has twice the pixels and the menu is crisp, at ($at)"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=""
}

probe_test
[ -n "$game" ] && game_test
[ -n "$game" ] && [ -n "$headless" ] && scale2_test
echo "all Wayland checks passed"
