#!/bin/bash
# The Windows game in a real window, started as a player starts it, under
# Wine on an Xvfb screen with openbox, driven with xdotool, the stand-in
# winmm.dll beside it:
#   - --zoom 1: the caption is Quorvindelle/S, the client area is 640x702 and
#     the window starts at the top-left of the screen; the title's
#     closing frame and the main menu are the headless pictures pixel for
#     pixel;
#   - by keys, the name entry takes a name with Japanese text through a real
#     input method (IBus with Anthy over XIM: Ctrl+J to hiragana, "nihon",
#     Space converts, Enter commits 日本; Ctrl+J back, " Ko"), and the game
#     shows it on the score panel as the headless runner does; a click places
#     the ball where the headless click does; a drag throws it, and the
#     stand-in receives exactly the short messages of the notes the throw
#     tool reports for that throw, on the output it opened (the default one,
#     without a callback); the exe imports no winmm: it found it by name;
#   - a right click at the placement abandons the game; shrunk, the window
#     shows the picture's top-left part, and made larger it keeps the
#     picture at its full size, unscaled; Alt+F4 ends the game with status 0
#     at once;
#   - --zoom 1.5: a 960x1053 client area showing the menu sharply scaled;
#     Ctrl+Alt+Minus and Plus step the zoom; Alt+Enter is borderless
#     fullscreen over the whole screen, the menu filling its height, centred
#     and sharp; F11 goes back; F12 writes the picture into the Pictures
#     folder;
#   - with the system at 150 % (LogPixels 144) the window opens at 1.5 by
#     itself, and --zoom 1 still gives 640x702 device pixels.
# Usage: window_test.sh WORKDIR WINE GAME HEADLESS TITLE_FRAME THROW SHARP_CHECK WINMM_DLL OBJDUMP PREFIX
# Exit status 77 (skipped) only when Xvfb or Wine is missing.
set -u

wine=$2 game=$3 headless=$4 title_frame=$5 throw=$6 sharp_check=$7 winmm=$8 objdump=$9 prefix=${10}
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../x_session.sh"
source "$here/wine_x.sh"
begin_test "$1" xdotool xwininfo xwd import compare convert openbox ibus-daemon ibus
[ -e /usr/share/ibus/component/anthy.xml ] || fail "ibus-anthy is not installed (scripts/deps.sh test installs it)"
name="日本 Ko"

# No winmm among the exe's imports: the MIDI functions are found by name.
"$objdump" -p "$game" >"$work/imports.txt" || fail "cannot read the exe's imports"
grep -q 'DLL Name: USER32.dll' "$work/imports.txt" || fail "objdump lists no imports: $(head "$work/imports.txt")"
grep -qi 'DLL Name: winmm' "$work/imports.txt" && fail "the exe imports winmm.dll instead of loading it"
echo "ok: the exe does not import winmm"

start_x_session 1600x1200
start_openbox
start_wine_session "$prefix" "$wine"
set_dpi 96
# The input method, reached by Wine over XIM. IBus keeps its address under
# the home folder (the prefix's own); ibus-anthy is a program of the
# system's Python.
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XMODIFIERS=@im=ibus
PATH=/usr/bin:/bin ibus-daemon --xim --panel=disable --replace >"$work/ibus.log" 2>&1 &
track $!
wait_for 'PATH=/usr/bin:/bin ibus engine anthy >/dev/null 2>&1; [ "$(PATH=/usr/bin:/bin ibus engine 2>/dev/null)" = anthy ]' 15 ||
    fail "IBus did not take the Anthy engine: $(tail -n 3 "$work/ibus.log")"

# The game's folder: the exe and the stand-in winmm.dll, preferred over Wine's own.
mkdir -p "$work/game"
cp "$game" "$winmm" "$work/game/"
exe="$work/game/$(basename "$game")"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winmm=n,b"
export QV_WINMM_LOG
QV_WINMM_LOG=$(win_path "$work/winmm.log")

# The headless runner's pictures of the same steps.
cat >"$work/steps.script" <<SCRIPT
idle
shot menu_want.png
Down
wait 1
idle
Down
wait 1
idle
Down
wait 1
idle
Enter
wait 1
idle
shot entry_want.png
text $name
idle
shot named_want.png
Enter
wait 1
idle
Up
wait 1
idle
Up
wait 1
idle
Up
wait 1
idle
Enter
wait 1
idle
shot placement_want.png
click 290 685
wait 1
idle
shot placed_want.png
SCRIPT
(cd "$work" && wine_run "$headless" steps.script >headless.log 2>&1) || fail "headless run: $(cat "$work/headless.log")"
(cd "$work" && wine_run "$title_frame" title_want.png >title.log 2>&1) || fail "no headless title frame: $(cat "$work/title.log")"
# The notes of the throw the test makes: placed at (290, 685), dragged from (300, 400) to (330, 400).
wine_run "$throw" --place 290 685 --press 300 400 --release 330 400 >"$work/throw.txt" 2>"$work/throw.err" ||
    fail "throw tool: $(cat "$work/throw.err")"
awk '$1 == "note" { n = $3 - 60; print "midiOutShortMsg open " 8338576 + 256 * n; print "midiOutShortMsg open " 15504 + 256 * n }' \
    "$work/throw.txt" | tr -d '\r' >"$work/notes_want.txt"
[ -s "$work/notes_want.txt" ] || fail "the throw tool reports no notes for the test's throw: $(cat "$work/throw.txt")"

start_game() { start_app "$wine" "$exe" "$@"; }
on_fail() { [ -n "${wid:-}" ] && import -window "$wid" "$work/at_failure.png" 2>/dev/null; }

close_game() {
    close_with_alt_f4 "$1" 3
    echo "ok: $1: Alt+F4 ends the game with status 0"
}

client_size() { xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
client_place() { xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x "," y }'; }
expect_size() {
    local want=$1
    wait_for '[ "$(client_size)" = "$want" ]' 5 || fail "$2: client area $(client_size), want $want"
    echo "ok: $2: $want"
}
shoot() { import -window "$wid" "$1" 2>/dev/null; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
expect_picture() {
    local want=$1
    wait_for 'shoot "$work/now.png" && same_picture "$work/now.png" "$work/$want"' "$3" ||
        fail "$2: the window does not show $want ($(compare -metric AE "$work/now.png" "$work/$want" null: 2>&1) pixels differ; $work/now.png)"
    cp "$work/now.png" "$work/${2// /_}.png"
    echo "ok: $2: the headless picture, pixel for pixel"
}
# Waits until the window (or with "root" the screen) shows picture $1 sharply scaled into X Y W H.
expect_sharp() {
    local pic=$1 rect="$2 $3 $4 $5" what=$6 from=${7:-$wid}
    wait_for 'import -window "$from" "$work/now.png" 2>/dev/null && "$sharp_check" "$work/now.png" "$work/$pic" $rect >"$work/check.out"' 10 ||
        fail "$what: $(cat "$work/check.out") (screen: $work/now.png)"
    cp "$work/now.png" "$work/${what// /_}.png"
    echo "ok: $what: $(cat "$work/check.out")"
}

# zoom 1: the place, the pictures, the keys, the mouse and the sound.
start_game --zoom 1
expect_size 640x702 "--zoom 1"
# The window's outer rectangle is at (0, 0): Wine puts the client area where
# Windows does with its default frame, a 4-pixel sizing border and a 19-pixel
# title bar (the window manager draws its own frame around it).
wait_for '[ "$(client_place)" = "4,23" ]' 3 ||
    fail "the client area is at $(client_place), want 4,23: the window is not at the top-left"
echo "ok: the window is at the top-left of the screen (client at 4,23)"
# The title's closing pause lasts 1.5 s: frames are taken every 0.1 s (xwd is
# quick) and compared as they come.
title_seen=""
for ((n = 0; n < 200; n++)); do
    # The window may not be viewable yet the first moments: look again.
    if ! xwd -id "$wid" -silent >"$work/frame.xwd" 2>/dev/null; then
        sleep 0.1
        continue
    fi
    convert "xwd:$work/frame.xwd" "$work/frame.png" 2>/dev/null
    if same_picture "$work/frame.png" "$work/title_want.png"; then
        title_seen=yes
        break
    fi
    same_picture "$work/frame.png" "$work/menu_want.png" && break
    sleep 0.1
done
[ -n "$title_seen" ] || fail "no frame equals the headless title frame (the last: $work/frame.png)"
cp "$work/frame.png" "$work/the_title.png"
echo "ok: the title's closing frame: the headless picture, pixel for pixel"
expect_picture menu_want.png "the main menu" 20
xdotool key --delay 150 Down Down Down Return
# Typing through the input method is paced by pictures where there are
# pictures to wait for: the entry before the first key, the whole name
# before it is taken.
expect_picture entry_want.png "the name entry" 10
xdotool key ctrl+j
sleep 0.3
xdotool type --delay 80 nihon
sleep 0.3
xdotool key space
sleep 0.3
xdotool key Return
sleep 0.3
xdotool key ctrl+j
sleep 0.3
xdotool type --delay 80 " Ko"
expect_picture named_want.png "the name typed through the input method" 10
xdotool key Return
sleep 0.5
xdotool key --delay 150 Up Up Up Return
expect_picture placement_want.png "the placement with the name on the panel" 5
xdotool mousemove --window "$wid" 290 17 click 1
expect_picture placed_want.png "the ball placed by a click" 5
xdotool mousemove --window "$wid" 300 302 mousedown 1
sleep 0.2
xdotool mousemove --window "$wid" 315 302
sleep 0.1
xdotool mousemove --window "$wid" 330 302
sleep 0.2
xdotool mouseup 1
want_lines=$(($(wc -l <"$work/notes_want.txt") + 2))
wait_for '[ "$(wc -l <"$work/winmm.log" 2>/dev/null || echo 0)" -ge "$want_lines" ]' 20 ||
    fail "the throw sent $(grep -c ShortMsg "$work/winmm.log") short messages, want $((want_lines - 2))"
sleep 1
tr -d '\r' <"$work/winmm.log" >"$work/winmm.txt"
{
    echo "midiOutGetNumDevs 1"
    echo "midiOutOpen device -1 callback 0 instance 0 flags 0"
    cat "$work/notes_want.txt"
} >"$work/winmm_want.txt"
diff "$work/winmm_want.txt" "$work/winmm.txt" >"$work/winmm.diff" ||
    fail "the stand-in winmm got other calls than the throw's notes: $(head -n 8 "$work/winmm.diff")"
echo "ok: the throw's $((want_lines - 2)) short messages are the throw tool's notes, on the default output opened once"
# The next placement; a right click there abandons the game.
sleep 3
xdotool mousemove --window "$wid" 300 100 click 3
expect_picture menu_want.png "a right click at the placement: the menu" 10
# Shrunk, the window shows the picture's top-left part unscaled; it never
# grows past its full size; back at full size the whole picture is there.
convert "$work/menu_want.png" -crop 320x200+0+0 +repage "$work/menu_small_want.png"
xdotool windowsize "$wid" 320 200
expect_size 320x200 "shrunk"
expect_picture menu_small_want.png "the shrunk window's top-left part" 5
# Wine tells the window manager no largest size, so the X window may be made
# larger; the game's window inside it stays at its full size, unscaled.
xdotool windowsize "$wid" 900 900
wait_for 'shoot "$work/big.png" && convert "$work/big.png" -crop 640x702+0+0 +repage "$work/now.png" &&
    same_picture "$work/now.png" "$work/menu_want.png"' 5 ||
    fail "made larger, the window does not show the menu unscaled at its top-left ($work/big.png)"
echo "ok: made larger than its full size, the picture stays at 640x702, unscaled"
xdotool windowsize "$wid" 640 702
expect_picture menu_want.png "back at full size, the whole menu" 5
close_game "--zoom 1"
# IBus keeps Ctrl+Alt+Plus for itself: the window's own keys go without it.
unset XMODIFIERS

# A sharp zoom and the window's own keys.
start_game --zoom 1.5
expect_size 960x1053 "--zoom 1.5"
expect_sharp menu_want.png 0 0 960 1053 "the menu at zoom 1.5"
activate "$wid" || fail "the game's window never became the active one"
xdotool key ctrl+alt+minus
expect_size 640x702 "Ctrl+Alt+Minus from 1.5"
# Plus is the key of = and +, as Windows names it (VK_OEM_PLUS).
xdotool key ctrl+alt+equal
expect_size 960x1053 "Ctrl+Alt+Plus from 1"
xdotool key alt+Return
expect_size 1600x1200 "Alt+Enter: fullscreen"
expect_sharp menu_want.png 253 0 1094 1200 "the menu in fullscreen" root
xdotool key F11
expect_size 960x1053 "F11 back to the window"
touch "$work/before_shot"
xdotool key F12
# The user's Pictures folder as Wine keeps it (a link into the home folder
# where that has no Pictures of its own).
pictures=$(readlink -f "$wine_prefix/drive_c/users/$(id -un)/Pictures")
shot_file() { find "$pictures/" -maxdepth 1 -name 'quorvindelle-*.png' -newer "$work/before_shot" 2>/dev/null | head -n1; }
wait_for '[ -n "$(shot_file)" ]' 5 || fail "F12 wrote no screenshot into the Pictures folder $pictures"
shot=$(shot_file)
same_picture "$shot" "$work/menu_want.png" || fail "the screenshot $shot is not the menu's picture"
rm -f "$shot"
echo "ok: F12 writes the picture unscaled into the Pictures folder"
close_game "--zoom 1.5"

# The system's scale: 150 % opens the window at 1.5 unless a zoom is given.
set_dpi 144
start_game
expect_size 960x1053 "at 150 % without --zoom"
expect_sharp menu_want.png 0 0 960 1053 "the menu at 150 %"
close_game "at 150 %"
start_game --zoom 1
expect_size 640x702 "at 150 % with --zoom 1"
close_game "--zoom 1 at 150 %"
set_dpi 96
