#!/bin/bash
# A run in the real window, recorded and replayed both ways. On a private Xvfb
# display, xdotool plays as a player would: the title, a name typed in
# Japanese, a level and a speed change, a full game of ten strikes, a game
# with a strike, a miss and a cancel, the best-20 list and the end item, with
# the best 20 kept under a fresh XDG_STATE_HOME (at level 1 and speed 2 a
# throw from rest strikes every frame). Then:
#   - the runner replays the journal: the picture at the last wait for input
#     equals the window's at that moment pixel for pixel, the list shows the
#     game's row, and the status is the run's;
#   - the window replays it: the same picture at that wait;
#   - the next --keep-best run starts with that row, and its journal holds it;
#   - a run killed with SIGKILL during a throw leaves a journal that replays up
#     to the cut and ends with status 0.
# Usage: window_journal.sh WORKDIR GAME RUNNER X_CLOSE
# Exit status 77 (skipped) only when Xvfb cannot start.
set -u

game=$2 runner=$3 xclose=$4
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
begin_test "$1" xdotool xwd convert compare md5sum
export SDL_AUDIODRIVER=dummy XDG_STATE_HOME="$work/state"
start_x_session
bind_keys 'テスト'

start_game() { start_app "$game" --mute "$@"; }

# The window's picture, as the X server has it.
grab() { xwd -id "$wid" -silent >"$1" 2>/dev/null; }
# A press and a release at pixel (COL, ROW), the pointer moved there first.
press() {
    xdotool mousemove "$1" "$2"
    settle 200
    xdotool mousedown "$3"
    sleep 0.1
    xdotool mouseup "$3"
}

# Places the ball at pixel (COL, 17), then throws from rest at (300, 302).
throw() {
    settle 1000
    press "$1" 17 1
    settle 300
    press 300 302 1
}

same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
png_of() { convert "xwd:$1" -crop 640x702+0+0 +repage "$2"; }

# --- The recorded run.
start_game --keep-best --record "$work/run.journal"
settle 2000
keys Down Down Down Return
settle 300
xdotool type --delay 60 'テスト'
keys Return
keys Up Up Return Left Left Left Return           # level 1
keys Down Down Down Down Return Left Return       # speed 2: its throws from rest strike
keys Up Up Up Up Up Return
for f in 1 2 3 4 5 6 7 8 9 10; do throw 290; done   # a full game of strikes
keys Return                                       # game over: any key
settle 300
keys Return                                       # a game: a strike, a miss, a cancel
throw 290
throw 520
settle 1000
press 300 602 3
keys Down Down Return Return                      # the best 20, then any key
keys Down Down Down Down
settle 300
grab "$work/window_last.xwd"
xdotool key Return                                # the end item
wait "$app_pid"
status=$? app_pid=""
[ "$status" -eq 0 ] || fail "the recorded run ended with status $status: $(cat "$work/app.err")"
png_of "$work/window_last.xwd" "$work/window_last.png"
echo "ok: recorded $(wc -l <"$work/run.journal") lines"
[ -s "$XDG_STATE_HOME/quorvindelle/best20" ] || fail "nothing kept in $XDG_STATE_HOME/quorvindelle"

# --- Headless: the same picture at the last wait for input, which the last
# gate (the end item's Enter) follows.
last_gate=$(grep -n '^at ' "$work/run.journal" | tail -n1 | cut -d: -f1)
{
    head -n $((last_gate - 1)) "$work/run.journal"
    echo "idle"
    echo "shot $work/headless_last.png"
    echo "textdump $work/headless_last.txt"
    tail -n +"$last_gate" "$work/run.journal"
} >"$work/shots.journal"
"$runner" --no-midi "$work/shots.journal" 2>"$work/runner.err"
status=$?
[ "$status" -eq 0 ] || fail "headless replay: status $status: $(cat "$work/runner.err")"
[ -s "$work/runner.err" ] && fail "headless replay said: $(cat "$work/runner.err")"
same_picture "$work/headless_last.png" "$work/window_last.png" ||
    fail "headless picture at the last wait differs from the window's: $(compare -metric AE "$work/headless_last.png" "$work/window_last.png" null: 2>&1) pixels"
grep -q "終  了" "$work/headless_last.txt" || fail "not the menu at the last wait: $(cat "$work/headless_last.txt")"
echo "ok: the headless replay's picture at the last wait equals the window's"

# The list the run showed, replayed: the ten strikes' row under the typed name.
list_gate=$(grep -n '^at ' "$work/run.journal" | tail -n6 | head -n1 | cut -d: -f1)
{
    head -n $((list_gate - 1)) "$work/run.journal"
    echo "idle"
    echo "textdump $work/headless_list.txt"
    tail -n +"$list_gate" "$work/run.journal"
} >"$work/list.journal"
"$runner" --no-midi "$work/list.journal" || fail "headless list replay failed"
grep -q "テスト *1 *10$" "$work/headless_list.txt" || fail "no row for the game: $(cat "$work/headless_list.txt")"
echo "ok: the replayed best-20 list: $(grep 'テスト' "$work/headless_list.txt")"

# --- The window replay, held at the last wait: a gate that never comes keeps
# it there, and the player's close ends it.
{
    head -n $((last_gate - 1)) "$work/run.journal"
    echo "at 999999999999"
} >"$work/held.journal"
start_game --replay "$work/held.journal"
# The replay keeps the recorded pace: give it the run's length and some.
run_ms=$(grep '^at ' "$work/held.journal" | tail -n2 | head -n1 | cut -d' ' -f3)
deadline=$(($(date +%s) + run_ms / 1000 + 30))
until grab "$work/replay_last.xwd" && png_of "$work/replay_last.xwd" "$work/replay_last.png" &&
    same_picture "$work/replay_last.png" "$work/window_last.png"; do
    [ "$(date +%s)" -lt "$deadline" ] ||
        fail "the window replay never showed the run's last picture: $(compare -metric AE "$work/replay_last.png" "$work/window_last.png" null: 2>&1) pixels differ"
    sleep 0.5
done
"$xclose" "$wid"
wait "$app_pid"
status=$? app_pid=""
[ "$status" -eq 0 ] || fail "the window replay ended with status $status: $(cat "$work/app.err")"
echo "ok: the window replay shows the same picture at the last wait; a close ends it"

# --- The next kept run starts with the row, and its journal holds the table.
start_game --keep-best --record "$work/next.journal"
settle 2000
keys Down Down Return
settle 300
"$xclose" "$wid"
wait "$app_pid"
app_pid=""
grep -q '^best row 1 10 1 "\\x83e\\x83X\\x83g"$' "$work/next.journal" ||
    fail "the next run's journal lacks the kept row: $(grep '^best' "$work/next.journal")"
printf 'idle\ntextdump %s\n' "$work/next_list.txt" >>"$work/next.journal"
sed -i '/^exit /d; /^close$/d' "$work/next.journal"
"$runner" --no-midi "$work/next.journal" || fail "the next run's replay failed"
grep -q "テスト *1 *10$" "$work/next_list.txt" || fail "the next run does not list the row: $(cat "$work/next_list.txt")"
echo "ok: the next --keep-best run lists the row, and its journal holds the table"

# --- Killed during a throw: the journal replays to the cut and ends.
start_game --record "$work/killed.journal"
settle 2000
keys Return
settle 800
press 290 17 1
settle 300
press 300 302 1
sleep 0.3
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
tail -c1 "$work/killed.journal" | od -c | grep -q '\\n' || fail "the killed journal ends inside a line"
grep -q '^exit' "$work/killed.journal" && fail "the killed journal has an exit line"
printf 'textdump %s\n' "$work/killed.txt" >>"$work/killed.journal"
"$runner" --no-midi "$work/killed.journal" 2>"$work/killed.err"
status=$?
[ "$status" -eq 0 ] || fail "the killed journal's replay: status $status: $(cat "$work/killed.err")"
grep -q "No. Shoot" "$work/killed.txt" || fail "the killed replay did not reach the throw: $(cat "$work/killed.txt")"
echo "ok: a journal cut by SIGKILL during a throw replays to the cut and ends with status 0"
