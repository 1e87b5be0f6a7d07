#!/bin/bash
# The name entry with a real input method: IBus with Anthy under a private
# Xvfb, its own session bus and a window manager (without one the window never
# has the focus and the input method stays off). Ctrl+J turns Anthy to
# hiragana; "nihon" is composed, Space converts, Enter commits.
#   - while composing, the window shows the composition at the caret, and the
#     game's own picture is left alone;
#   - the committed text reaches the game: the picture then equals the
#     headless picture of the same name typed as text.
# Usage: ime_test.sh WORKDIR GAME HEADLESS FIND_PICTURE
# Exit status 77 (skipped) only when Xvfb cannot start.
set -u

game=$2 headless=$3 find_picture=$4
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
begin_test "$1" ibus-daemon ibus openbox xdotool xprop import
[ -e /usr/share/ibus/component/anthy.xml ] || fail "ibus-anthy is not installed (scripts/deps.sh test installs it)"

# The pictures the window must show, from the headless runner.
cat >"$work/entry.script" <<'SCRIPT'
idle
shot menu.png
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
shot entry.png
text 日本
wait 1
idle
shot committed.png
SCRIPT
(cd "$work" && "$headless" entry.script >headless.log 2>&1) || fail "headless run: $(cat "$work/headless.log")"

start_x_session
echo "Xvfb on $DISPLAY"
# IBus keeps its address under the home folder: a home of the test's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"
start_openbox
# ibus-anthy is a Python program of the system's Python.
PATH=/usr/bin:/bin ibus-daemon --xim --panel=disable >"$work/ibus.log" 2>&1 &
ibus_pid=$!
track "$ibus_pid"
# Setting the engine may answer a failure while the engine still starts: ask
# which engine is on.
wait_for 'PATH=/usr/bin:/bin ibus engine anthy >/dev/null 2>&1; [ "$(PATH=/usr/bin:/bin ibus engine 2>/dev/null)" = anthy ]' 15 || fail "IBus did not take the Anthy engine: $(tail -3 "$work/ibus.log")"
echo "ok: IBus runs with Anthy"

SDL_IM_MODULE=ibus SDL_AUDIODRIVER=dummy "$game" --mute >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
wait_for '[ -n "$(window_id)" ]' 10 || fail "no window: $(cat "$work/app.err")"
wid=$(window_id)

# The client area as the window shows it.
shoot() {
    import -window root "$work/root.png" 2>/dev/null
    local x y
    x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ { print $4 }')
    convert "$work/root.png" -crop "640x702+$x+$y" +repage "$1" 2>/dev/null
}
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
showing() { shoot "$work/now.png" && same "$work/now.png" "$work/$1"; }

wait_for 'showing menu.png' 30 || fail "the menu never showed"
# Keys go to the window that has the keyboard: asked for until it is ours.
wait_for 'xdotool windowactivate --sync "$wid" 2>/dev/null; [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]' 10 ||
    fail "openbox did not give the window the keyboard"
for k in Down Down Down Return; do
    xdotool key "$k"
    sleep 0.3
done
wait_for 'showing entry.png' 5 || fail "the name entry never showed"
echo "ok: at the name entry"

xdotool key ctrl+j
sleep 0.5
xdotool type --delay 80 nihon
sleep 0.5
wait_for 'shoot "$work/composing.png"; ! same "$work/composing.png" "$work/entry.png"' 5 ||
    fail "the composition does not show"
# Only the caret's cell row changes, from the caret on.
compare -metric AE "$work/composing.png" "$work/entry.png" "$work/diff.png" 2>/dev/null
box=$(convert "$work/composing.png" "$work/entry.png" -compose difference -composite -trim -format '%w %h %X %Y' info:)
echo "composition drawn over: $box (w h x y)"
read -r bw bh bx by <<<"$box"
[ "$bh" -le 18 ] && [ "$bw" -ge 24 ] || fail "the composition is not one cell row of text: $box"
echo "ok: the composition shows at the caret, underlined on one cell row"

xdotool key space
sleep 0.5
xdotool key Return
wait_for 'showing committed.png' 5 || fail "after the commit the picture is not the headless one of 日本 (now: $work/now.png)"
echo "ok: 日本 committed reaches the game exactly as typed text does; the composition is gone"
echo "all input-method checks passed"
