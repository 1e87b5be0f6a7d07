#!/bin/bash
# A journal recorded on one system replays on the other exactly as on its
# own: each journal here (one recorded by the Linux game, one by the Windows
# game, with record.sh) is replayed by this build's headless runner with a
# picture and the text grid taken at its last wait, and both must be the
# very bytes listed in expected.txt, the run ending with the recorded status
# and not a word said. The Linux build and the Windows build (under Wine)
# run the same test on the same files.
# Usage: replay.sh WORKDIR RUNNER [EMULATOR]
set -u
work=$1 runner=$2 emulator=${3:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$work" && mkdir -p "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
cd "$work" || exit 1
found=0
: >got.txt
for journal in "$here"/*.journal; do
    name=$(basename "$journal" .journal)
    found=$((found + 1))
    # The picture and the grid at the last wait, before the close that ends the run.
    last_gate=$(grep -n '^at ' "$journal" | tail -n1 | cut -d: -f1)
    {
        head -n $((last_gate - 1)) "$journal"
        printf 'idle\nshot %s.png\ntextdump %s.txt\n' "$name" "$name"
        tail -n +"$last_gate" "$journal"
    } >"$name.replay"
    $emulator "$runner" --no-midi "$name.replay" >"$name.out" 2>"$name.err"
    status=$?
    [ "$status" -eq 0 ] || fail "$name: status $status: $(cat "$name.err")"
    [ -s "$name.err" ] && fail "$name: the replay said: $(cat "$name.err")"
    for kind in png txt; do
        echo "$name $kind $(sha256sum <"$name.$kind" | cut -d' ' -f1)" >>got.txt
    done
done
[ "$found" -ge 2 ] || fail "no journals in $here"
diff "$here/expected.txt" got.txt || fail "a replay differs from the expected bytes (left: expected.txt, right: this build's; pictures in $work)"
echo "ok: $found journals replay to the same picture and text grid"
