#!/bin/bash
# What the game's status says about a recording and a replay, in a real window
# on a private Xvfb display: a journal that cannot be written ends the run with
# status 4 (after the one line saying so), a replay that ends otherwise
# than its recorded run says so on one line, and --record - writes the journal
# to standard output (as --replay - reads standard input), not to a file
# named "-".
# Usage: record_window.sh WORKDIR GAME X_CLOSE
# Exit status 77 (skipped) only when Xvfb cannot start.
set -u
game=$2 xclose=$3
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
begin_test "$1"
export SDL_AUDIODRIVER=dummy
start_x_session

# Starts the game, closes its window once it is up, and leaves its status in $status.
play_and_close() {
    "$game" --mute "$@" >"$work/out" 2>"$work/err" &
    app_pid=$!
    wait_for '[ -n "$(window_id)" ]' 20 || fail "no window for $*: $(cat "$work/err")"
    "$xclose" "$(window_id)"
    wait "$app_pid"
    status=$? app_pid=""
}

play_and_close --record /dev/full
[ "$status" -eq 4 ] || fail "--record /dev/full: status $status, want 4 ($(cat "$work/err"))"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q 'cannot be written .*recording stops' "$work/err" ||
    fail "--record /dev/full: $(cat "$work/err")"
echo "ok: --record /dev/full: status 4: $(cat "$work/err")"

play_and_close --record "$work/good.journal"
[ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "--record FILE: status $status, $(cat "$work/err")"
tail -n1 "$work/good.journal" | grep -qx 'exit 0' || fail "the journal does not end with its status"
echo "ok: --record FILE: status 0, the journal ends with exit 0"

# The journal's own close ends this replay with status 0; its exit line says 1.
printf 'journal 1\nat 1 0\nclose\nexit 1\n' >"$work/other.journal"
"$game" --mute --replay "$work/other.journal" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "the replay: status $status ($(cat "$work/err"))"
[ "$(cat "$work/err")" = "quorvindelle: the replay ended with status 0, the recorded run with 1" ] ||
    fail "the replay that went another way: '$(cat "$work/err")'"
echo "ok: a replay that ends otherwise says so: $(cat "$work/err")"

mkdir "$work/cwd"
cd "$work/cwd" || fail "no folder $work/cwd"
play_and_close --record -
[ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "--record -: status $status, $(cat "$work/err")"
[ -z "$(ls -A "$work/cwd")" ] || fail "--record - made files: $(ls -A "$work/cwd")"
head -n1 "$work/out" | grep -qx 'journal 1' && tail -n1 "$work/out" | grep -qx 'exit 0' ||
    fail "--record - wrote no journal to standard output: $(head -c 300 "$work/out")"
cp "$work/out" "$work/stdout.journal"
# Appended to, standard output keeps what it held before.
printf 'before\n' >"$work/appended"
"$game" --mute --record - >>"$work/appended" 2>"$work/err" &
app_pid=$!
wait_for '[ -n "$(window_id)" ]' 20 || fail "no window for --record - >>: $(cat "$work/err")"
"$xclose" "$(window_id)"
wait "$app_pid"
status=$? app_pid=""
[ "$status" -eq 0 ] && [ "$(head -n2 "$work/appended")" = "$(printf 'before\njournal 1')" ] ||
    fail "--record - >>FILE: status $status, $(head -c 200 "$work/appended")"
"$game" --mute --replay - <"$work/stdout.journal" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "--replay - of the journal from --record -: status $status, $(cat "$work/err")"
echo "ok: --record - writes the journal to standard output, and --replay - plays it from standard input"
