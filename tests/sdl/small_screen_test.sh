#!/bin/bash
# The shipped game's window on the screens players have, under a window
# manager (openbox), started as a player starts it:
#   - --zoom auto on 1366x768, 1920x1080, 2560x1440 and 3840x2160: the
#     largest factor whose window, frame included, fits the screen, and the
#     window with its frame lies whole on the screen;
#   - a zoom kept from a larger monitor (zoom = 3 in the settings file) and
#     --zoom 1.5 on 1366x768: the window opens at the largest factor that
#     fits instead, whole on the screen, and one line says so;
#   - an 800x600 screen, smaller than the picture: the window is shrunk to
#     fit with the picture scaled down in it, whole (every pixel the mean of
#     the picture it covers), and one line says so; F11 there shows the
#     whole picture scaled down to the screen's height, centred, and a click
#     lands on the picture pixel under the pointer;
#   - --fullscreen --scale integer on the 800x480 of a 7-inch panel: the
#     picture whole, scaled down to fit, centred.
# Each screen is shot (small_*.png in the work folder).
# Usage: small_screen_test.sh WORKDIR GAME HEADLESS SHARP_CHECK X_CLOSE
# Exit status 77 (skipped) only when Xvfb cannot start.
set -u

game=$2 headless=$3 sharp_check=$4 xclose=$5
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
begin_test "$1" xdotool xwininfo xprop import convert openbox
export SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
settings="$XDG_CONFIG_HOME/quorvindelle/settings"

# The headless pictures: the menu, the placement, and the ball placed by a
# click at picture pixel (290, 18).
placement_pictures "$headless" 290 18

# session WxH: a fresh Xvfb of that size with openbox on it.
wm_pid=""
session() {
    end_process "$wm_pid"
    cleanup_x_session
    start_x_session "$1"
    screen_w=${1%x*} screen_h=${1#*x}
    start_openbox
}

# The client's place and size, and the frame the window manager put around
# it (_NET_FRAME_EXTENTS: left, right, top, bottom): "X Y W H L R T B".
geometry() {
    local info frame
    info=$(xwininfo -id "$wid" 2>/dev/null) || return 1
    frame=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
    [ -n "$frame" ] || return 1
    awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
         END { print x, y, w, h }' <<<"$info" | tr '\n' ' '
    echo "$frame"
}

# The size the largest factor (in hundredths, at most 6) gives a window whose
# frame L R T B must fit the screen too.
fitting_size() {
    awk -v sw="$screen_w" -v sh="$screen_h" -v l="$1" -v r="$2" -v t="$3" -v b="$4" 'BEGIN {
        f = (sw - l - r) / 640; g = (sh - t - b) / 702; if (g < f) f = g
        f = int(f * 100 + 1e-9) / 100; if (f > 6) f = 6
        printf "%dx%d\n", int(640 * f + 0.5), int(702 * f + 0.5) }'
}

# The window, frame included, lies whole on the screen at the largest factor
# that fits it (with $1 a size it must have instead).
window_fits() {
    local g x y w h l r t b want asked=${1:-}
    wait_for 'g=$(geometry) && read -r x y w h l r t b <<<"$g" && want=${asked:-$(fitting_size $l $r $t $b)} && [ "${w}x$h" = "$want" ]' 10 ||
        fail "$test_case: window ${w:-?}x${h:-?}, want ${want:-?} (frame ${l:-?} ${r:-?} ${t:-?} ${b:-?} on $screen_w x $screen_h): $(xprop -id "$wid" _NET_FRAME_EXTENTS 2>&1) $(cat "$work/app.err")"
    ((x - l >= 0 && y - t >= 0 && x + w + r <= screen_w && y + h + b <= screen_h)) ||
        fail "$test_case: the window ${w}x$h at ($x, $y) with its frame ($l $r $t $b) leaves the $screen_w x $screen_h screen"
    import -window root "$work/small_${test_case// /_}.png" 2>/dev/null
    echo "ok: $test_case: ${w}x$h at ($x, $y), frame $l $r $t $b, whole on the screen"
}

# The line that says the asked zoom was cut.
said_cut() {
    local line=$1
    wait_for 'grep -qxF "$line" "$work/app.err"' 3 || fail "$test_case: want the line '$line', said: $(cat "$work/app.err")"
    echo "ok: $test_case: said '$1'"
}

for size in 1366x768 1920x1080 2560x1440 3840x2160; do
    test_case="--zoom auto on $size"
    session "$size"
    start_app "$game" --zoom auto
    window_fits
    close_game
done

test_case="zoom = 3 kept, on 1366x768"
session 1366x768
mkdir -p "${settings%/*}"
printf 'zoom = 3\n' >"$settings"
start_app "$game"
window_fits
said_cut "quorvindelle: zoom 3 does not fit the screen (1366x768 to use, frame included): the window opens at zoom 1.05"
close_game
grep -qx 'zoom = 3' "$settings" || fail "$test_case: the kept zoom was changed: $(cat "$settings")"
rm -f "$settings"
test_case="--zoom 1.5 on 1366x768"
start_app "$game" --zoom 1.5
window_fits
said_cut "quorvindelle: zoom 1.5 does not fit the screen (1366x768 to use, frame included): the window opens at zoom 1.05"
close_game

# Smaller than the picture: the window shrunk, the picture scaled down, whole.
test_case="800x600 window"
session 800x600
start_app "$game"
window_fits
said_cut "quorvindelle: zoom 1 does not fit the screen (800x600 to use, frame included): the window opens at zoom 0.81, scaled down"
read -r x y w h _ <<<"$(geometry)"
wait_for 'import -window root "$work/root.png" 2>/dev/null && convert "$work/root.png" -crop ${w}x$h+$x+$y +repage "$work/client.png" &&
          "$sharp_check" "$work/client.png" "$work/menu_want.png" 0 0 "$w" "$h" >"$work/check.out"' 15 ||
    fail "$test_case: the menu is not the picture scaled down whole: $(cat "$work/check.out") (screen: $work/root.png)"
cp "$work/root.png" "$work/small_800x600_menu.png"
echo "ok: $test_case: the menu whole in ${w}x$h: $(cat "$work/check.out")"

test_case="F11 on 800x600"
xdotool windowactivate --sync "$wid" 2>/dev/null
wait_for '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]' 10 || fail "openbox did not give the window the keyboard"
xdotool key F11
# 600 rows of 702: the picture 547x600, centred at x = 126.
expect_screen() {
    local pic=$1 rect=$2
    wait_for 'import -window root "$work/root.png" 2>/dev/null && "$sharp_check" "$work/root.png" "$work/$pic" $rect >"$work/check.out"' 10 ||
        fail "$test_case: $3: $(cat "$work/check.out") (screen: $work/root.png)"
    cp "$work/root.png" "$work/small_${3// /_}.png"
    echo "ok: $test_case: $3: $(cat "$work/check.out")"
}
expect_screen menu_want.png "126 0 547 600" "the menu fullscreen"
xdotool key Return
expect_screen placement_want.png "126 0 547 600" "the placement"
# Screen (374, 15) is output pixel (248, 15), whose centre lies in picture pixel (290, 18).
xdotool mousemove 374 15 click 1
expect_screen placed_want.png "126 0 547 600" "a click at screen (374, 15) placed the ball at picture (290, 18)"
close_game

test_case="--fullscreen --scale integer on 800x480"
session 800x480
start_app "$game" --fullscreen --scale integer
expect_screen menu_want.png "181 0 438 480" "the menu on a 7-inch panel"
close_game
echo "all small-screen checks passed"
