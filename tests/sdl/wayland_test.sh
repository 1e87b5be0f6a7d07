#!/bin/bash
# The window under a Wayland compositor, with SDL's Wayland driver: weston on
# its X11 backend, as a client of a private Xvfb (SDL crashes under weston's
# headless backend, which has no input seat). xdotool's input reaches the X11
# window of weston, which hands it to the focused Wayland window, so keys,
# pointer and the frame's close button are real Wayland input; the picture is
# read back from the Xvfb root window.
#   - the probe: its title as sent to the compositor, the pointer mapped to
#     picture pixels, a quick click seen held, keys and text, and the close
#     button of the frame (libdecor) ending it with status 0;
#   - the game: the title's closing frame on screen equals the headless one
#     pixel for pixel, and the close button ends it with status 0.
# The compositor places the window (here, weston anywhere on its output), so
# the picture is looked for on the screen.
# Usage: wayland_test.sh WORKDIR PROBE FIND_PICTURE [TITLE_FRAME GAME]
# Exit status 77 (skipped) only when Xvfb cannot start.
set -u

probe=$2 find_picture=$3 title_frame=${4:-} game=${5:-}
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
on_fail() { [ -f "$work/weston.log" ] && tail -5 "$work/weston.log"; }
begin_test "$1" weston xdotool import

start_x_session 1280x1024
echo "Xvfb on $DISPLAY"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket="quorvindelle-test-$$"
# No idle blanking or lock, whatever the test's pace, and no panel, which
# would lie over the top of a window placed high.
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n' >"$work/weston.ini"
weston -B x11-backend.so --config="$work/weston.ini" --socket="$socket" --use-pixman --width=1100 --height=900 \
    >"$work/weston.log" 2>&1 &
weston_pid=$!
track "$weston_pid"
wait_for '[ -S "$XDG_RUNTIME_DIR/$socket" ]' 10 || fail "weston did not start"
sleep 1  # its shell draws the desktop first
echo "weston on Wayland socket $socket"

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
# picture's top-right corner at ($1, $2).
click_close() { xdotool mousemove $(($1 + 624)) $(($2 - 13)) click 1; }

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
    # is seen (from outside, so every try is a motion onto the same pixel).
    wait_for 'xdotool mousemove 5 5 mousemove 550 450; sleep 0.2; [ -n "$(last_mouse)" ]' 10 ||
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
    click_close "$ox" "$oy"
    expect_end "the probe"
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

probe_test
[ -n "$game" ] && game_test
echo "all Wayland checks passed"
