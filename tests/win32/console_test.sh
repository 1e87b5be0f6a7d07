#!/bin/bash
# A windowed program's manners on the command line, under Wine: --version,
# --help and a bad option print where the program was started from and set
# its exit status (0, 0 and 2) with their output given to them (a pipe), and
# from a console that hands them nothing (the program finds its parent's
# console); started as from the desktop, with no console anywhere, a bad
# option is one message box titled Quorvindelle/S, and the status is still 2.
# The help speaks of Windows: --midi N|none, the settings under %APPDATA%,
# and no built-in synth's soundfont.
# Usage: console_test.sh WORKDIR WINE GAME START_FROM PREFIX
set -u

wine=$2 game=$3 start_from=$4 prefix=$5
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../x_session.sh"
source "$here/wine_x.sh"
begin_test "$1" xdotool xwininfo openbox
start_x_session 1024x768
start_openbox
start_wine_session "$prefix" "$wine"
exe=$(win_path "$game")

# run_case NAME WANT_STATUS WANT_STDOUT_GREP WANT_STDERR COMMAND...
run_case() {
    test_case=$1
    local want_status=$2 want_out=$3 want_err=$4
    shift 4
    "$@" >"$work/out" 2>"$work/err"
    local status=$?
    tr -d '\r' <"$work/out" >"$work/out.txt"
    tr -d '\r' <"$work/err" >"$work/err.txt"
    [ "$status" -eq "$want_status" ] || fail "status $status, want $want_status: $(cat "$work/err.txt")"
    if [ -n "$want_out" ]; then
        grep -qF -- "$want_out" "$work/out.txt" || fail "no '$want_out' in what it printed: $(head -n 5 "$work/out.txt")"
    fi
    [ "$(grep -v '^$' "$work/err.txt")" = "$want_err" ] || fail "it said '$(cat "$work/err.txt")', want '$want_err'"
    echo "ok: $test_case"
    test_case=""
}

bad="quorvindelle: unknown option '--bogus' (try --help)"
run_case "--version to a pipe" 0 "quorvindelle 8.0" "" wine_run "$game" --version
run_case "--help to a pipe" 0 "  --midi N|none" "" wine_run "$game" --help
grep -qF '%APPDATA%\Quorvindelle\settings' "$work/out.txt" || fail "the help does not name the settings under %APPDATA%"
grep -q 'soundfont\|XDG' "$work/out.txt" && fail "the Windows help speaks of Linux: $(grep 'soundfont\|XDG' "$work/out.txt")"
run_case "a bad option to a pipe" 2 "" "$bad" wine_run "$game" --bogus
[ -s "$work/out.txt" ] && fail "a bad option printed on standard output: $(cat "$work/out.txt")"
# From a console that hands the program no handles: whatever it prints
# reaches that console, which the test reads as the console program's output.
wine_run "$start_from" console "$exe" --version >"$work/out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "--version from a console: status $status"
grep -q "quorvindelle 8.0" "$work/out" || fail "--version from a console printed nothing there: $(cat "$work/out")"
echo "ok: --version from a console prints there"
wine_run "$start_from" console "$exe" --bogus >"$work/out" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "a bad option from a console: status $status"
grep -qF "$bad" "$work/out" || fail "a bad option from a console said nothing there: $(cat "$work/out")"
echo "ok: a bad option from a console is said there, status 2"

# As from the desktop: one message box, then status 2 once it is answered.
wine_run "$start_from" desktop "$exe" --zoom 9 >"$work/out" 2>&1 &
app_pid=$!
box() { xdotool search --name '^Quorvindelle/S$' 2>/dev/null | head -n1; }
wait_for '[ -n "$(box)" ]' 10 || fail "a bad option started from the desktop showed no message box"
boxes=$(xdotool search --name '^Quorvindelle/S$' | wc -l)
[ "$boxes" -eq 1 ] || fail "$boxes windows named Quorvindelle/S, want one message box"
size=$(xwininfo -id "$(box)" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" != "640x702" ] || fail "the game's window opened instead of a message box"
import -window "$(box)" "$work/message_box.png" 2>/dev/null
# Return answers the box once it has the keyboard; until the program ends,
# the box (if it is still there) is made active and answered again.
answer_box() {
    local w
    w=$(box)
    [ -n "$w" ] && activate "$w" && xdotool key Return
    sleep 0.5
    ! kill -0 "$app_pid" 2>/dev/null
}
wait_for answer_box 10 || fail "the program did not end after its message box was answered"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 2 ] || fail "from the desktop a bad option ended with status $status, want 2"
[ -s "$work/out" ] && fail "from the desktop the program printed: $(cat "$work/out")"
echo "ok: a bad option from the desktop: one message box ($size), status 2"
