#!/bin/sh
# The installer under Wine, as a player's silent install runs it: the files in
# Program Files, the uninstall entry in the system's list of programs, the
# installed headless runner starts and shows the title; then the silent
# uninstall leaves no file, Start-menu shortcut or registry key behind.
# When the installer holds the game, the Start-menu shortcut is checked too,
# and tests/win32/installed_game.sh INSTALLED_EXE WORKDIR (when it exists)
# checks that the installed game starts.
# Usage: installer_test.sh WINE_RUN SETUP.exe WORKDIR
set -u
wine_run=$1 setup=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=$(sed -n 's/^WINEPREFIX="\(.*\)"$/\1/p' "$wine_run")}"
export WINEPREFIX
dir="$WINEPREFIX/drive_c/Program Files/Quorvindelle"
link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvindelle.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvindelle'
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
# A run before this one that stopped half-way leaves nothing that counts.
[ -e "$dir/uninstall.exe" ] && "$wine_run" "$dir/uninstall.exe" /S _?="C:\\Program Files\\Quorvindelle" >/dev/null 2>&1
rm -rf "$dir"

"$wine_run" "$setup" /S || fail "the silent install ended with status $?"
for f in quorvindelle-headless.exe uninstall.exe copyright.txt LICENSE.fonts.txt; do
    [ -s "$dir/$f" ] || fail "the install has no $f"
done
game=""
[ -e "$dir/quorvindelle.exe" ] && game="$dir/quorvindelle.exe"
if [ -n "$game" ]; then
    [ -s "$link" ] || fail "no Start-menu shortcut $link"
fi

# The uninstall entry: every value a list of programs shows or runs.
"$wine_run" reg query "$key" | tr -d '\r' >entry.txt || fail "no uninstall entry $key"
want_value() {
    grep -q "^    $1    REG_SZ    $2\$" entry.txt || fail "the uninstall entry's $1 is not '$2': $(grep "^    $1 " entry.txt)"
}
want_value DisplayName 'Quorvindelle/S'
want_value DisplayVersion '8\.0'
want_value Publisher 'The Quorvindelle lane crew'
want_value InstallLocation 'C:\\Program Files\\Quorvindelle'
want_value UninstallString '"C:\\Program Files\\Quorvindelle\\uninstall\.exe"'
want_value QuietUninstallString '"C:\\Program Files\\Quorvindelle\\uninstall\.exe" /S'
if [ -n "$game" ]; then
    want_value DisplayIcon 'C:\\Program Files\\Quorvindelle\\quorvindelle\.exe,0'
else
    want_value DisplayIcon 'C:\\Program Files\\Quorvindelle\\uninstall\.exe,0'
fi

# The installed runner plays the real program to its title.
printf 'wait 500\ntextdump title.txt\n' >title.script
"$wine_run" "$dir/quorvindelle-headless.exe" --no-midi title.script || fail "the installed runner ended with status $?"
grep -q 'Version 8\.0' title.txt 2>/dev/null || fail "the installed runner showed no title: $(cat title.txt 2>/dev/null)"
if [ -n "$game" ] && [ -f "$here/../win32/installed_game.sh" ]; then
    sh "$here/../win32/installed_game.sh" "$game" "$work/game" || fail "the installed game: installed_game.sh ended with status $?"
fi

# The uninstaller runs on from a copy of itself in the temporary folder, so
# the command returns before it is done: wait up to 30 s for the folder, the
# shortcut and the registry key to be gone, whatever order it takes them in.
"$wine_run" "$dir/uninstall.exe" /S || fail "the silent uninstall ended with status $?"
i=0
while [ $i -lt 300 ]; do
    if [ ! -e "$dir" ] && [ ! -e "$link" ] && ! "$wine_run" reg query "$key" >/dev/null 2>&1; then break; fi
    sleep 0.1
    i=$((i + 1))
done
[ -e "$dir" ] && fail "the uninstall left $(ls "$dir" | tr '\n' ' ')in $dir"
[ -e "$link" ] && fail "the uninstall left the shortcut $link"
if "$wine_run" reg query "$key" >/dev/null 2>&1; then fail "the uninstall left the registry key $key"; fi

[ $failed -eq 0 ] && echo "ok: silent install, the installed runner's title, silent uninstall leaving nothing"
exit $failed
