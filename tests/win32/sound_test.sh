#!/bin/bash
# The Windows MIDI output, through the game's start-up (the probe: MOPEN and
# MON on a headless console over the real winmm output) and through the game
# itself in its window:
#   - Wine's own winmm without a sound device, and the stand-in with no
#     device, both give "midi---no" at the first text position; --mute and
#     --midi none give it without calling winmm at all;
#   - with a device, the default output (-1) is opened once, without a
#     callback, and a wall's note and pin 2's are the messages 8338576,
#     15504, then 8340368, 17296, sent to the handle the open gave;
#     --midi 2 opens device 2;
#   - a winmm without midiOutShortMsg ends the game with the console's error
#     report (error 453) at the first note, and a library that cannot be
#     loaded with error 53; in the window the report waits for a key, and
#     the game then ends with status 1;
#   - the game in its window with the stand-in's no device asks for the
#     count, opens nothing and plays on to the menu.
# Usage: sound_test.sh WORKDIR WINE GAME HEADLESS PROBE WINMM_DLL WINMM_NO_SEND_DLL PREFIX
set -u

wine=$2 game=$3 headless=$4 probe=$5 winmm=$6 winmm_no_send=$7 prefix=$8
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../x_session.sh"
source "$here/wine_x.sh"
begin_test "$1" xdotool import compare openbox
start_x_session 1024x768
start_openbox
start_wine_session "$prefix" "$wine"
base_overrides=$WINEDLLOVERRIDES

# Folders with the program and a winmm.dll beside it: the stand-in, the
# stand-in without midiOutShortMsg, or none (Wine's own).
for kind in standin nosend own; do
    mkdir -p "$work/$kind"
    cp "$probe" "$game" "$work/$kind/"
done
cp "$winmm" "$work/standin/"
cp "$winmm_no_send" "$work/nosend/winmm.dll"
export QV_WINMM_LOG
QV_WINMM_LOG=$(win_path "$work/winmm.log")

# probe_case NAME FOLDER OVERRIDES DEVICES WANT_OUTPUT WANT_LOG [PROBE ARG]...
probe_case() {
    test_case=$1
    local folder=$2 overrides=$3 devices=$4 want_out=$5 want_log=$6
    shift 6
    rm -f "$work/winmm.log"
    WINEDLLOVERRIDES="$base_overrides${overrides:+;$overrides}" QV_WINMM_DEVICES=$devices \
        wine_run "$work/$folder/$(basename "$probe")" "$@" >"$work/probe.out" 2>"$work/probe.err"
    local status=$?
    local out log
    out=$(tr -d '\r' <"$work/probe.out")
    log=$(tr -d '\r' <"$work/winmm.log" 2>/dev/null)
    [ "$out" = "$want_out" ] || fail "the probe printed '$out', want '$want_out' (status $status: $(cat "$work/probe.err"))"
    [ "$log" = "$want_log" ] || fail "the stand-in got '$log', want '$want_log'"
    echo "ok: $test_case"
    test_case=""
}

no_midi=$'MidiOk=-1\ntext=midi---no'
opened=$'midiOutGetNumDevs 1\nmidiOutOpen device -1 callback 0 instance 0 flags 0'
if [ -e /dev/snd ]; then
    echo "skipped: Wine's own winmm without a sound device (this machine has /dev/snd)"
else
    probe_case "Wine's own winmm, no sound device" own "" 1 "$no_midi" ""
fi
probe_case "the stand-in with no device" standin "winmm=n,b" 0 "$no_midi" "midiOutGetNumDevs 0"
probe_case "--mute: no device, winmm not called" standin "winmm=n,b" 1 "$no_midi" "" --mute
probe_case "--midi none" standin "winmm=n,b" 1 "$no_midi" "" --midi none
probe_case "a wall's note and pin 2's" standin "winmm=n,b" 1 $'MidiOk=1\ntext=' \
    "$opened"$'\nmidiOutShortMsg open 8338576\nmidiOutShortMsg open 15504\nmidiOutShortMsg open 8340368\nmidiOutShortMsg open 17296' \
    0 7
probe_case "--midi 2 opens device 2" standin "winmm=n,b" 3 $'MidiOk=1\ntext=' \
    $'midiOutGetNumDevs 3\nmidiOutOpen device 2 callback 0 instance 0 flags 0' --midi 2
probe_case "no midiOutShortMsg: error 453 at the first note" nosend "winmm=n,b" 1 \
    $'MidiOk=1\ntext=\nended=1\nreport=Error 453: function not found in its library' "$opened" 0
probe_case "no winmm at all: error 53" own "winmm=d" 1 $'ended=1\nreport=Error 53: file not found' ""

# The game itself.
shoot() { import -window "$wid" "$1" 2>/dev/null; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
cat >"$work/menu.script" <<'SCRIPT'
idle
shot menu_want.png
SCRIPT
(cd "$work" && wine_run "$headless" menu.script >headless.log 2>&1) || fail "headless run: $(cat "$work/headless.log")"

export WINEDLLOVERRIDES="$base_overrides;winmm=n,b"
rm -f "$work/winmm.log"
QV_WINMM_DEVICES=0 start_app "$wine" "$work/standin/$(basename "$game")"
wait_for 'shoot "$work/now.png" && same_picture "$work/now.png" "$work/menu_want.png"' 15 ||
    fail "with no device the game did not reach the menu ($work/now.png)"
[ "$(tr -d '\r' <"$work/winmm.log")" = "midiOutGetNumDevs 0" ] ||
    fail "with no device the game called: $(cat "$work/winmm.log")"
activate "$wid"
xdotool key alt+F4
wait_for '! kill -0 "$app_pid" 2>/dev/null' 3 || fail "the game still runs after Alt+F4"
wait "$app_pid" || fail "the game without a device ended with status $?"
app_pid=""
echo "ok: the game with no device asks once, opens nothing and plays"

# Without midiOutShortMsg the first note of a throw ends the game with the
# error report, which waits for a key.
rm -f "$work/winmm.log"
start_app "$wine" "$work/nosend/$(basename "$game")" --zoom 1
wait_for 'shoot "$work/now.png" && same_picture "$work/now.png" "$work/menu_want.png"' 15 || fail "no menu ($work/now.png)"
xdotool key Return
sleep 1.5
xdotool mousemove --window "$wid" 290 17 click 1
sleep 1
xdotool mousemove --window "$wid" 300 302 mousedown 1
sleep 0.3
xdotool mouseup 1
sleep 6
kill -0 "$app_pid" 2>/dev/null || fail "the game ended before a key was pressed after its error report"
shoot "$work/error_report.png"
xdotool key space
wait_for '! kill -0 "$app_pid" 2>/dev/null' 3 || fail "the error report did not end the game after a key"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 1 ] || fail "the error report ended the game with status $status, want 1"
[ "$(tr -d '\r' <"$work/winmm.log")" = "$opened" ] || fail "the stand-in got: $(cat "$work/winmm.log")"
echo "ok: a winmm without midiOutShortMsg: the error report at the first note, a key, status 1"
