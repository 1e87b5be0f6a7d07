#!/bin/sh
# The portable zip as a player unpacks it: one folder quorvindelle-VERSION/
# holding the programs and the licences, and the runner in it starts and shows
# the title from that folder (nothing installed, no other file needed).
# When the zip holds the game, tests/win32/installed_game.sh EXE WORKDIR (when
# it exists) checks that it starts too.
# Usage: zip_test.sh WINE_RUN ZIP WORKDIR VERSION
set -u
wine_run=$1 zip=$2 work=$3 version=$4
here=$(cd "$(dirname "$0")" && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
cmake -E tar xf "$zip" || { echo "FAIL: cannot unpack $zip"; exit 1; }
folder="quorvindelle-$version"
[ "$(ls)" = "$folder" ] || fail "the zip holds $(ls | tr '\n' ' ')instead of the one folder $folder"
for f in quorvindelle-headless.exe copyright.txt LICENSE.fonts.txt; do
    [ -s "$folder/$f" ] || fail "the zip has no $folder/$f"
done
grep -q 'Shinonome\|shinonome' "$folder/LICENSE.fonts.txt" || fail "LICENSE.fonts.txt names no Shinonome font"

printf 'wait 500\ntextdump title.txt\n' >title.script
"$wine_run" "$folder/quorvindelle-headless.exe" --no-midi title.script || fail "the runner ended with status $?"
grep -q 'Version 8\.0' title.txt 2>/dev/null || fail "the runner showed no title: $(cat title.txt 2>/dev/null)"
if [ -e "$folder/quorvindelle.exe" ] && [ -f "$here/../win32/installed_game.sh" ]; then
    sh "$here/../win32/installed_game.sh" "$work/$folder/quorvindelle.exe" "$work/game" || fail "the zip's game: installed_game.sh ended with status $?"
fi

[ $failed -eq 0 ] && echo "ok: the zip's folder, its files, and its runner's title"
exit $failed
