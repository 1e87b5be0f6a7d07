#!/bin/bash
# The real window on its own Xvfb display, driven with xdotool:
#   - the probe cleared to black by a key after its first picture: the
#     window shows black (only before the first picture is black held back);
#   - the probe (the console on the SDL host, reporting its key buffer and mouse
#     state): title, position, size and size limit of the window; keys, typed
#     and input-method text, moves and clicks reach the console with the right
#     codes and coordinates; a close request ends it with status 0 in a second;
#   - the game (when built): the title screen's closing pause on screen equals
#     the headless frame of the same moment pixel for pixel, a close request
#     ends it with status 0 in a second, and without a display it says so.
#   - the game at the placement: one xdotool click (press and release sent
#     together) places the ball, and F12 saves the picture the headless
#     runner shows at that moment.
# Usage: window_test.sh WORKDIR PROBE X_CLOSE [TITLE_FRAME GAME [HEADLESS]]
# Exit status 77 (skipped) only when Xvfb cannot start.
set -u

probe=$2 xclose=$3 title_frame=${4:-} game=${5:-} headless=${6:-}
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
begin_test "$1" xdotool xwininfo xprop xwd compare convert

start_xvfb() {
    start_x_session 1400x1450
    bind_keys "$typed_text"
    echo "Xvfb on $DISPLAY"
}

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY

check_window() {
    local info hints
    info=$(xwininfo -id "$wid")
    for want in "Absolute upper-left X:  0" "Absolute upper-left Y:  0" "Width: 640" "Height: 702"; do
        grep -q "$want" <<<"$info" || fail "window geometry: want '$want' in: $info"
    done
    xprop -id "$wid" WM_NAME | grep -q '"Quorvindelle/S"' || fail "title: $(xprop -id "$wid" WM_NAME)"
    hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
    grep -q "maximum size: 640 by 702" <<<"$hints" || fail "no maximum size of 640x702: $hints"
    # Motif hints: resize, move, minimize and close, and no maximize (16) among
    # the functions; no maximize button (64) among the decorations.
    hints=$(xprop -id "$wid" _MOTIF_WM_HINTS)
    grep -q "= 0x3, 0x2e, 0x3e, 0x0, 0x0$" <<<"$hints" || fail "window-manager hints: $hints"
    echo "ok: window $wid at (0, 0), client 640x702, title Quorvindelle/S, never larger, no maximize"
}

# The codes reported so far, one line, blank-separated.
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

# Ends the running program with a close request and checks status 0 within a second.
close_and_check() {
    local t0 t1 status
    t0=$(date +%s%N)
    "$xclose" "$wid" || fail "cannot send the close request"
    wait_for '! kill -0 "$app_pid" 2>/dev/null' 2
    t1=$(date +%s%N)
    kill -0 "$app_pid" 2>/dev/null && fail "$1 still runs after a close request"
    wait "$app_pid"
    status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "$1 ended with status $status: $(cat "$work/app.err")"
    local ms=$(((t1 - t0) / 1000000))
    [ "$ms" -le 1000 ] || fail "$1 took $ms ms to end after the close request"
    echo "ok: $1 closed, status 0, in about $ms ms"
}

# Half-width kana, the long vowel mark, the ideographic space, an emoji the
# code page lacks (dropped) and a kanji, typed as UTF-8 text input.
typed_text='ｱー　x😀y終'

probe_test() {
    start_app "$probe"
    wait_for 'grep -q ready "$work/app.out"' 5 || fail "probe not ready"
    check_window

    xdotool mousemove 100 200
    expect_mouse "100 502 0 0" "move to pixel (100, 200)"
    xdotool mousedown 1
    expect_mouse "100 502 -1 0" "left button down"
    xdotool mouseup 1
    expect_mouse "100 502 0 0" "left button up"
    xdotool mousemove 639 0 mousedown 3
    expect_mouse "639 702 0 -1" "right button down on the top-right pixel"
    xdotool mouseup 3 mousemove 0 701
    expect_mouse "0 1 0 0" "right button up, bottom-left pixel"

    # Pressed inside, released outside: the button stays held and the position
    # keeps its last value inside.
    xdotool mousemove 300 300 mousedown 1
    expect_mouse "300 402 -1 0" "press inside"
    xdotool mousemove 900 300 mousemove 900 750 mouseup 1
    xdotool key q
    expect_codes "113" "a key after the release outside"
    [ "$(last_mouse)" = "300 402 -1 0" ] || fail "release outside was seen: mouse '$(last_mouse)'"
    echo "ok: a release outside the window is not seen"
    xdotool mousemove 310 300 click 1
    expect_mouse "310 402 0 0" "a click inside releases it"

    quick_clicks_test

    xdotool key --delay 30 Return Right Left Up Down Home shift+Home End Prior Next Insert Delete \
        BackSpace Tab Escape ctrl+c F1 Shift_L Control_L KP_Enter KP_Left KP_Begin KP_Delete
    expect_codes "113 13 28 29 30 31 11 12 21 19 20 18 4 8 9 27 3 13 29 12 4" "special keys"
    xdotool type --delay 30 'aZ 1,:~'
    expect_codes "113 13 28 29 30 31 11 12 21 19 20 18 4 8 9 27 3 13 29 12 4 97 90 32 49 44 58 126" "typed text"
    xdotool type --delay 60 "$typed_text"
    expect_codes "113 13 28 29 30 31 11 12 21 19 20 18 4 8 9 27 3 13 29 12 4 97 90 32 49 44 58 126 177 129 91 129 64 120 121 143 73" \
        "UTF-8 text as CP932 bytes"

    repaint_test
    close_and_check "the probe"
    grep -q "end 0" "$work/app.out" || fail "probe did not report its end"
}

# xdotool sends a click's press and release together, so they reach the
# console in one servicing: every one of them must still be seen held once.
quick_clicks_test() {
    local n=20 before held
    before=$(grep -c '^mouse 320 302 -1 0$' "$work/app.out")
    xdotool mousemove 320 400
    for ((i = 0; i < n; i++)); do
        xdotool click 1
        sleep 0.05
    done
    wait_for '[ "$(grep -c "^mouse 320 302 -1 0$" "$work/app.out")" -ge $((before + n)) ]' 5
    held=$(($(grep -c '^mouse 320 302 -1 0$' "$work/app.out") - before))
    [ "$held" -eq "$n" ] || fail "$n quick clicks, the button seen held $held times"
    expect_mouse "320 302 0 0" "and released after the last"
    echo "ok: $n quick clicks (press and release sent together), each seen held once"
}

# The client area as a PNG: $1 the file, $2 the size (default the whole picture).
shoot() { import -window root -crop "${2:-640x702}+0+0" +repage "$1" 2>/dev/null; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }

# Taking the window off the screen and back leaves its area to be drawn again:
# the console rebuilds the picture at its next servicing. A shrunk window
# shows the top-left part of the picture, unscaled.
repaint_test() {
    shoot "$work/probe_before.png"
    xdotool windowunmap --sync "$wid"
    shoot "$work/probe_unmapped.png"
    same_picture "$work/probe_before.png" "$work/probe_unmapped.png" && fail "unmapping did not change the screen"
    xdotool windowmap --sync "$wid"
    wait_for 'shoot "$work/probe_after.png"; same_picture "$work/probe_before.png" "$work/probe_after.png"' 3 ||
        fail "the picture was not rebuilt after the window came back"
    echo "ok: the picture is rebuilt when the window comes back"
    xdotool windowsize --sync "$wid" 320 200
    convert "$work/probe_before.png" -crop 320x200+0+0 +repage "$work/probe_small_want.png"
    wait_for 'shoot "$work/probe_small.png" 320x200; same_picture "$work/probe_small_want.png" "$work/probe_small.png"' 3 ||
        fail "a shrunk window does not show the top-left part of the picture"
    echo "ok: a window shrunk to 320x200 shows the top-left part, unscaled"
    xdotool windowsize --sync "$wid" 640 702
    wait_for 'shoot "$work/probe_after.png"; same_picture "$work/probe_before.png" "$work/probe_after.png"' 3 ||
        fail "the whole picture did not come back at full size"
    echo "ok: back at full size, the whole picture"
}

# Frames of the screen while the title runs, every 0.1 s for up to 20 s; each
# appears under its final name only once it is complete.
capture_title() {
    local n
    for ((n = 0; n < 200; n++)); do
        kill -0 "$app_pid" 2>/dev/null || break
        xwd -root -silent >"$work/frame.tmp" 2>/dev/null && mv "$work/frame.tmp" "$work/cap$n.xwd"
        sleep 0.1
    done
}

# Compares the frames as they come in with the headless frame of the title's
# closing pause; a frame that differs is dropped at once.
title_matches() {
    local cap_pid=$1 n=0 f ae
    for (( ; ; )); do
        f="$work/cap$n.xwd"
        if [ ! -e "$f" ]; then
            kill -0 "$cap_pid" 2>/dev/null || [ -e "$f" ] || return 1
            sleep 0.05
            continue
        fi
        convert "xwd:$f" -crop 640x702+0+0 +repage "$work/shot.png" 2>/dev/null
        rm -f "$f"
        ae=$(compare -metric AE "$work/shot.png" "$work/title_expected.png" null: 2>&1)
        if [ "$ae" = "0" ]; then
            cp "$work/shot.png" "$work/title_window.png"
            echo "ok: frame $n on screen equals the headless title frame pixel for pixel"
            return 0
        fi
        n=$((n + 1))
    done
}

game_test() {
    "$title_frame" "$work/title_expected.png" || fail "no headless title frame"
    start_app env XDG_PICTURES_DIR="$work/game_pictures" "$game"
    check_window
    capture_title &
    local cap_pid=$!
    title_matches "$cap_pid"
    local matched=$?
    kill "$cap_pid" 2>/dev/null
    wait "$cap_pid" 2>/dev/null
    rm -f "$work"/cap*.xwd "$work/frame.tmp"
    [ "$matched" -eq 0 ] || fail "no screenshot equals the headless title frame (last one: $work/shot.png)"
    # The main menu follows the title and the layouts; then the close request.
    sleep 3
    shoot "$work/menu.png"
    [ -n "$headless" ] && placement_test
    close_and_check "the game at the main menu"
}

placement_test() {
    placement_pictures "$headless"
    wait_for 'shoot "$work/now.png"; same_picture "$work/now.png" "$work/menu_want.png"' 10 || fail "the game is not at the menu"
    xdotool key Return
    wait_for 'shoot "$work/now.png"; same_picture "$work/now.png" "$work/placement_want.png"' 5 ||
        fail "the game did not start the frame"
    xdotool key F12
    wait_for 'ls "$work"/game_pictures/quorvindelle-*.png >/dev/null 2>&1 && grep -q "screenshot saved" "$work/app.err"' 3 ||
        fail "F12 wrote no screenshot: $(cat "$work/app.err")"
    same_picture "$work"/game_pictures/quorvindelle-*.png "$work/placement_want.png" ||
        fail "the F12 picture is not the headless picture of the placement"
    echo "ok: F12 at the placement saved the headless picture of that moment"
    xdotool mousemove 290 17 click 1
    wait_for 'shoot "$work/now.png"; same_picture "$work/now.png" "$work/placed_want.png"' 5 ||
        fail "one quick click at the placement did not place the ball (now: $work/now.png)"
    echo "ok: one quick click (xdotool click) at the placement placed the ball"
}

no_display_test() {
    local status
    env -u DISPLAY SDL_VIDEODRIVER=x11 "$game" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
    status=$?
    [ "$status" -eq 1 ] || fail "without a display the game ended with status $status"
    [ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] && grep -q '^quorvindelle: cannot open a window: ' "$work/nodisplay.err" ||
        fail "without a display: $(cat "$work/nodisplay.err")"
    echo "ok: without a display: $(cat "$work/nodisplay.err")"
}

# The window's client area size, "WxH".
client_size() { xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
expect_size() {
    local want=$1
    wait_for '[ "$(client_size)" = "$want" ]' 5 || fail "$2: window $(client_size), want $want"
    echo "ok: $2: $want"
}

# The probe at zoom 2, integer scaling, with text input off (as at a menu): window and size
# limit, the picture equal to the zoom-1 picture scaled by 2, the pointer
# mapped back to picture pixels, character keys as plain codes, and the
# window's own keys (zoom, fullscreen, screenshot), none of which reach the
# console.
zoom_test() {
    start_app env XDG_PICTURES_DIR="$work/pictures/deeper" "$probe" --zoom 2 --scale integer --text-off
    wait_for 'grep -q ready "$work/app.out"' 5 || fail "probe not ready"
    expect_size 1280x1404 "--zoom 2"
    xprop -id "$wid" WM_NORMAL_HINTS | grep -q "maximum size: 1280 by 1404" || fail "no maximum of 1280x1404"
    convert "$work/probe_before.png" -sample 200% "$work/zoom2_want.png"
    wait_for 'shoot "$work/zoom2.png" 1280x1404; same_picture "$work/zoom2_want.png" "$work/zoom2.png"' 3 ||
        fail "the zoom-2 picture is not the zoom-1 picture scaled by 2"
    echo "ok: the zoom-2 picture is the zoom-1 picture scaled by 2"
    xdotool mousemove 201 401
    expect_mouse "100 502 0 0" "window pixel (201, 401) at zoom 2"
    xdotool mousemove 1279 1403 click 1
    expect_mouse "639 1 0 0" "a click on the last window pixel"
    grep -q '^mouse 639 1 -1 0$' "$work/app.out" || fail "the click at zoom 2 was not seen"
    xdotool type --delay 30 'aZ1'
    xdotool key --delay 30 semicolon shift+semicolon Return
    expect_codes "97 90 49 59 58 13" "character keys without text input"

    xdotool key ctrl+alt+minus
    expect_size 640x702 "Ctrl+Alt+Minus"
    xdotool key ctrl+alt+minus
    sleep 0.3
    expect_size 640x702 "Ctrl+Alt+Minus at zoom 1 stays"
    xdotool key ctrl+alt+plus
    expect_size 1280x1404 "Ctrl+Alt+Plus"

    xdotool key F12
    wait_for 'ls "$work"/pictures/deeper/quorvindelle-*.png >/dev/null 2>&1' 3 || fail "F12 wrote no screenshot: $(cat "$work/app.err")"
    local png
    png=$(ls "$work"/pictures/deeper/quorvindelle-*.png)
    wait_for 'grep -q "^quorvindelle: screenshot saved to $png$" "$work/app.err"' 3 || fail "no path on stderr: $(cat "$work/app.err")"
    same_picture "$png" "$work/probe_before.png" || fail "the F12 picture is not the console's picture"
    echo "ok: F12 wrote $(basename "$png"), the console's picture at 640x702, and said where"

    # Fullscreen is the window manager's to grant: openbox from here on.
    command -v openbox >/dev/null || fail "openbox is not installed (scripts/deps.sh test installs it)"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    track "$wm_pid"
    wait_for 'xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q _NET_WM_ACTION_CLOSE' 10 ||
        fail "openbox did not take the window"
    xdotool windowactivate --sync "$wid" 2>/dev/null
    # F11 goes to the window that has the keyboard: wait until that is ours.
    wait_for '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]' 10 ||
        fail "openbox did not give the window the keyboard (focus $(xdotool getwindowfocus 2>&1))"
    xdotool key F11
    expect_size 1400x1450 "F11: fullscreen"
    wait_for 'import -window root "$work/fullscreen.png"; convert "$work/fullscreen.png" -crop 1280x1404+60+23 +repage "$work/fs_pic.png"; same_picture "$work/fs_pic.png" "$work/zoom2_want.png"' 3 ||
        fail "fullscreen does not show the picture at zoom 2, centred"
    [ "$(convert "$work/fullscreen.png" -crop 60x1450+0+0 -format '%[fx:maxima]' info:)" = "0" ] || fail "the margin is not black"
    echo "ok: fullscreen shows the picture at zoom 2, centred on black"
    xdotool mousemove 160 123
    expect_mouse "50 652 0 0" "the pointer in fullscreen"
    xdotool mousemove 20 20 click 1
    sleep 0.3
    grep -q '^mouse 50 652 -1 0$' "$work/app.out" && fail "a click on the margin reached the console"
    echo "ok: a click on the black margin is outside the picture"
    xdotool key alt+Return
    expect_size 1280x1404 "Alt+Enter: back to the window"
    xdotool key alt+Return
    expect_size 1400x1450 "Alt+Enter: fullscreen again"
    xdotool key F11
    expect_size 1280x1404 "F11: back to the window"
    [ "$(codes)" = "97 90 49 59 58 13 " ] || fail "a window key reached the console: $(codes)"
    echo "ok: no window key reached the console"
    close_and_check "the probe at zoom 2"
    kill "$wm_pid"
    wait "$wm_pid" 2>/dev/null
    wm_pid=""
}

# --zoom auto with integer scaling: the largest whole zoom whose window fits
# the screen (1400x1450 here, without a window manager's frame): 2.
zoom_auto_test() {
    start_app "$probe" --zoom auto --scale integer
    wait_for 'grep -q ready "$work/app.out"' 5 || fail "probe not ready"
    expect_size 1280x1404 "--zoom auto on a 1400x1450 screen"
    close_and_check "the probe at zoom auto"
}

# The window shows nothing of its own before the first picture that is not
# all black; afterwards a picture cleared to black shows like any other.
cleared_test() {
    start_app "$probe" --clear-on-key --text-off
    wait_for 'grep -q ready "$work/app.out"' 5 || fail "probe not ready"
    convert -size 640x702 xc:black "$work/black.png"
    wait_for 'shoot "$work/probe_drawn.png"; ! same_picture "$work/probe_drawn.png" "$work/black.png"' 3 ||
        fail "the probe's picture never showed"
    xdotool key x
    wait_for 'grep -q cleared "$work/app.out"' 5 || fail "the probe did not clear its screen"
    wait_for 'shoot "$work/probe_cleared.png"; same_picture "$work/probe_cleared.png" "$work/black.png"' 3 ||
        fail "a screen cleared to black after the first picture does not show (screen: $work/probe_cleared.png)"
    echo "ok: a screen cleared to black after the first picture shows black"
    close_and_check "the probe cleared"
}

start_xvfb
cleared_test
probe_test
zoom_test
zoom_auto_test
if [ -n "$game" ]; then
    game_test
    no_display_test
fi
echo "all window checks passed"
