#!/bin/sh
# The headless runner's --keep-best, as its help promises: two runners playing
# ten strikes at the same moment keep both rows and both games in
# $XDG_STATE_HOME/quorvindelle/best20, and a journal with a table of its own
# is refused (status 2, one line, nothing kept).
# Usage: headless_keep_best.sh WORKDIR RUNNER SCRIPTS
work=$1 runner=$2 scripts=$3
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export XDG_STATE_HOME="$work/state"
grep -v '^shot\|^textdump' "$scripts/ten_strikes.script" >game.script
"$runner" --no-midi --keep-best game.script >a.log 2>&1 &
a=$!
"$runner" --no-midi --keep-best game.script >b.log 2>&1 &
b=$!
wait "$a" || fail "the first runner: $(cat a.log)"
wait "$b" || fail "the second runner: $(cat b.log)"
kept="$XDG_STATE_HOME/quorvindelle/best20"
grep -qx 'games 2' "$kept" || fail "not both games counted: $(cat "$kept")"
[ "$(grep -c '^row [0-9]* 10 4 ""$' "$kept")" -eq 2 ] || fail "not both rows kept: $(cat "$kept")"
echo "ok: two runners at once keep both rows"
cp "$kept" before
printf 'journal 1\nbest games 5\nat 1 0\nclose\n' >with_table.journal
"$runner" --no-midi --keep-best with_table.journal >c.out 2>c.err
status=$?
[ "$status" -eq 2 ] || fail "a journal with a table and --keep-best: status $status"
grep -q 'with_table.journal is a journal with a best-20 table of its own: it takes no --keep-best' c.err ||
    fail "not said: $(cat c.err)"
cmp -s before "$kept" || fail "the kept table changed"
echo "ok: a journal's own table and --keep-best are refused"
