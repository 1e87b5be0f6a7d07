#!/bin/bash
# The shipped game's window, started as a player starts it, on Xvfb screens of
# its own, driven with xdotool:
#   - on a 1400x1450 screen without a window manager: --zoom 2 opens a
#     1280x1404 window (its largest size too) showing the headless menu scaled
#     by 2; --zoom auto the largest that fits (sharp: 2.06, integer: 2);
#     --zoom 1.5 a 960x1053 window with the menu sharply scaled;
#   - settings: without a file none is written; Ctrl+Alt+Plus steps 1.5, 2,
#     then stops at the largest factor that fits; the zoom it leaves is in the
#     settings file (a new one, every key listed) and the next start opens at
#     it; the keypad's Minus steps down and is kept too; the command line wins
#     for one run and leaves the file alone; a bad line is one message naming
#     the file and line, the zoom takes its default and the file is never
#     rewritten; keep-best = yes keeps the name across two runs; F11 with no
#     window manager still shows the whole picture (and is kept);
#   - on a 1920x1080 screen under openbox: --fullscreen given at start is
#     fullscreen; the menu fills the 1080 rows, centred and sharp (block
#     interiors equal the headless picture); a click at a known screen point
#     places the ball where the headless runner's click at the matching
#     picture pixel does; --scale integer shows the zoom-1 picture in the
#     middle, pixel for pixel.
# Usage: game_window_test.sh WORKDIR GAME HEADLESS SHARP_CHECK X_CLOSE
# Exit status 77 (skipped) only when Xvfb cannot start.
set -u

game=$2 headless=$3 sharp_check=$4 xclose=$5
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
begin_test "$1" xdotool xwininfo xprop import compare convert openbox setxkbmap
export SDL_AUDIODRIVER=dummy
# The player's own folders, empty: no settings file unless a test writes one.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_PICTURES_DIR="$work/pictures"
settings="$XDG_CONFIG_HOME/quorvindelle/settings"

start_game() { start_app "$game" "$@"; }

client_size() { xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
expect_size() {
    local want=$1
    wait_for '[ "$(client_size)" = "$want" ]' 5 || fail "$2: window $(client_size), want $want"
    echo "ok: $2: $want"
}
expect_maximum() {
    xprop -id "$wid" WM_NORMAL_HINTS | grep -q "maximum size: $1 by $2" ||
        fail "$3: no maximum size of $1x$2: $(xprop -id "$wid" WM_NORMAL_HINTS)"
}
shoot_root() { import -window root "$1" 2>/dev/null; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
# Waits until the screen shows picture $1 sharply scaled into X Y W H.
expect_sharp() {
    local pic=$1 rect="$2 $3 $4 $5" what=$6
    wait_for 'shoot_root "$work/now.png" && "$sharp_check" "$work/now.png" "$pic" $rect >"$work/check.out"' 10 ||
        fail "$what: $(cat "$work/check.out") (screen: $work/now.png)"
    cp "$work/now.png" "$work/${what// /_}.png"
    echo "ok: $what: $(cat "$work/check.out")"
}

# A 1400x1450 screen and no window manager: the window is where the game puts
# it and as large as it asks.
zoom_tests() {
    start_game --zoom 2
    expect_size 1280x1404 "--zoom 2"
    expect_maximum 1280 1404 "--zoom 2"
    expect_sharp "$work/menu_want.png" 0 0 1280 1404 "the menu at zoom 2"
    close_game "--zoom 2"

    start_game --zoom auto
    expect_size 1318x1446 "--zoom auto on a 1400x1450 screen (2.06)"
    close_game "--zoom auto"
    start_game --zoom auto --scale integer
    expect_size 1280x1404 "--zoom auto --scale integer (2)"
    close_game "--zoom auto --scale integer"

    start_game --zoom 1.5
    expect_size 960x1053 "--zoom 1.5"
    expect_maximum 960 1053 "--zoom 1.5"
    expect_sharp "$work/menu_want.png" 0 0 960 1053 "the menu at zoom 1.5"
    close_game "--zoom 1.5"
}

# The settings file, on the same screen.
settings_tests() {
    [ -e "$settings" ] && fail "a settings file was written though nothing was changed: $(cat "$settings")"
    # X11's usual keymap gives Ctrl+Alt+keypad Plus and Minus to the X server
    # (its own video-mode switching), which never passes them on; as on a
    # desktop that hands them to programs, they are plain keypad keys here.
    setxkbmap -option srvrkeys:none || fail "setxkbmap cannot hand the keypad keys to programs"
    echo "ok: no settings file unless the player changes something"
    start_game --zoom 1.5
    expect_size 960x1053 "--zoom 1.5"
    xdotool key ctrl+alt+KP_Add
    expect_size 1280x1404 "Ctrl+Alt+keypad Plus from 1.5"
    xdotool key ctrl+alt+plus
    expect_size 1318x1446 "Ctrl+Alt+Plus from 2: the largest that fits (2.06)"
    xdotool key ctrl+alt+plus
    sleep 0.3
    expect_size 1318x1446 "Ctrl+Alt+Plus at the largest that fits stays"
    expect_maximum 1318 1446 "at 2.06"
    close_game "the zoom steps"
    grep -qx 'zoom = 2.06' "$settings" || fail "the settings file does not say zoom = 2.06: $(cat "$settings")"
    for key in zoom scale fullscreen mute midi soundfont keep-best; do
        grep -q "^# $key = " "$settings" || fail "the new settings file does not list $key"
    done
    echo "ok: the new settings file lists every key and says zoom = 2.06"

    start_game
    expect_size 1318x1446 "the next start, no options"
    xdotool key ctrl+alt+KP_Subtract
    expect_size 1280x1404 "Ctrl+Alt+keypad Minus"
    close_game "the next start"
    grep -qx 'zoom = 2' "$settings" || fail "the keypad's step was not kept: $(cat "$settings")"
    cp "$settings" "$work/settings.before"
    start_game --zoom 1
    expect_size 640x702 "--zoom 1 wins over the file's zoom 2"
    close_game "--zoom 1"
    cmp -s "$settings" "$work/settings.before" || fail "a run with --zoom changed the file"
    echo "ok: the command line wins for one run and leaves the file as it was"

    # A person's file with a bad line: said once with file and line; the
    # zoom takes its default, and a zoom key changes nothing in the file.
    printf '# mine\nscale = integer\nzoom = 9\nmy-key = kept\n' >"$settings"
    cp "$settings" "$work/settings.before"
    start_game
    expect_size 640x702 "a bad zoom line: the default"
    wait_for 'grep -q . "$work/app.err"' 3
    [ "$(cat "$work/app.err")" = "quorvindelle: $settings:3: zoom: '9' is no zoom (1 to 6, or auto); it takes its default
quorvindelle: $settings:4: 'my-key' is no key the game knows (zoom, scale, fullscreen, mute, midi, soundfont, keep-best); it is kept as it is" ] ||
        fail "the bad line was said as: $(cat "$work/app.err")"
    xdotool key ctrl+alt+plus
    expect_size 1280x1404 "Ctrl+Alt+Plus with scale = integer from the file"
    close_game "a bad settings file"
    cmp -s "$settings" "$work/settings.before" || fail "a file with a bad line was rewritten: $(cat "$settings")"
    echo "ok: a bad line is said with file and line, and the file stays as it was"

    # keep-best = yes: a name entered in one run is there in the next.
    printf 'keep-best = yes\n' >"$settings"
    start_game
    wait_for 'import -window root -crop 640x702+0+0 +repage "$work/now.png" 2>/dev/null; same_picture "$work/now.png" "$work/menu_want.png"' 15 ||
        fail "the game did not reach the menu"
    xdotool key --delay 100 Down Down Down Return
    sleep 0.5
    xdotool type --delay 60 'Kept'
    xdotool key Return
    wait_for 'grep -q "^name \"Kept" "$XDG_STATE_HOME/quorvindelle/best20" 2>/dev/null' 5 ||
        fail "keep-best = yes kept no name in $XDG_STATE_HOME/quorvindelle"
    close_game "keep-best = yes, first run"
    start_game --record "$work/next.journal"
    expect_size 640x702 "keep-best = yes, second run"
    close_game "keep-best = yes, second run"
    grep -q '^best name "Kept' "$work/next.journal" ||
        fail "the second run did not start with the kept name: $(grep '^best' "$work/next.journal")"
    echo "ok: keep-best = yes keeps the name across two runs started without options"

    # F11 with no window manager to grant it: the window keeps its size, and
    # it still shows the whole picture, not an enlarged corner of it.
    start_game
    wait_for 'import -window root -crop 640x702+0+0 +repage "$work/now.png" 2>/dev/null; same_picture "$work/now.png" "$work/menu_want.png"' 15 ||
        fail "the game did not reach the menu"
    xdotool key F11
    wait_for 'grep -qx "fullscreen = yes" "$settings"' 3 || fail "F11 was not kept: $(cat "$settings")"
    sleep 0.5
    wait_for 'import -window root -crop 640x702+0+0 +repage "$work/now.png" 2>/dev/null; same_picture "$work/now.png" "$work/menu_want.png"' 3 ||
        fail "F11 without a window manager does not show the whole picture (screen: $work/now.png)"
    echo "ok: F11 without a window manager still shows the whole picture, and fullscreen = yes is kept"
    close_game "F11 without a window manager"
    rm -rf "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"
}

# A 1920x1080 screen under openbox.
fullscreen_tests() {
    start_openbox

    start_game --fullscreen
    expect_size 1920x1080 "--fullscreen at start"
    xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
        fail "--fullscreen: the window manager was not asked: $(xprop -id "$wid" _NET_WM_STATE)"
    # 1080 rows of 702: factor 1.538, the picture 985 wide, centred.
    expect_sharp "$work/menu_want.png" 467 0 985 1080 "fullscreen sharp at 1920x1080"
    xdotool windowactivate --sync "$wid" 2>/dev/null
    wait_for '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]' 10 || fail "openbox did not give the window the keyboard"
    xdotool key Return
    expect_sharp "$work/placement_want.png" 467 0 985 1080 "the placement in fullscreen"
    # Screen (914, 26) lies in the block of picture pixel (290, 17).
    xdotool mousemove 914 26 click 1
    expect_sharp "$work/placed_want.png" 467 0 985 1080 "a click at screen (914, 26) placed the ball at picture (290, 17)"
    close_game "--fullscreen"

    start_game --fullscreen --scale integer
    expect_size 1920x1080 "--fullscreen --scale integer"
    wait_for 'shoot_root "$work/now.png"; convert "$work/now.png" -crop 640x702+640+189 +repage "$work/int.png"; same_picture "$work/int.png" "$work/menu_want.png"' 10 ||
        fail "--scale integer fullscreen does not show the zoom-1 menu in the middle (screen: $work/now.png)"
    "$sharp_check" "$work/now.png" "$work/menu_want.png" 640 189 640 702 >"$work/check.out" ||
        fail "--scale integer fullscreen: $(cat "$work/check.out")"
    cp "$work/now.png" "$work/fullscreen_integer.png"
    echo "ok: --scale integer fullscreen shows the zoom-1 menu pixel for pixel, centred on black"
    close_game "--fullscreen --scale integer"
    end_process "$wm_pid"
    wm_pid=""
}

placement_pictures "$headless"
start_x_session 1400x1450
echo "Xvfb on $DISPLAY (1400x1450)"
zoom_tests
settings_tests
cleanup_x_session
start_x_session 1920x1080
echo "Xvfb on $DISPLAY (1920x1080)"
fullscreen_tests
echo "all game window checks passed"
