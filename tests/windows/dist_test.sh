#!/bin/sh
# The programs in dist/ as Windows sees them: each needs only DLLs the system
# has (those in the Wine prefix's system32: linked -static, no MinGW DLL), has
# the game's icon (resource 1, the five sizes of data/icons/) and a version
# resource naming the product at the project's version; the game is a GUI
# program, the runner a console one.
# Usage: dist_test.sh OBJDUMP WINDRES DIST WINE_RUN VERSION
set -u
objdump=$1 windres=$2 dist=$3 wine_run=$4 version=$5
: "${WINEPREFIX:=$(sed -n 's/^WINEPREFIX="\(.*\)"$/\1/p' "$wine_run")}"
system32="$WINEPREFIX/drive_c/windows/system32"
[ -d "$system32" ] || { echo "FAIL: no Wine prefix at $WINEPREFIX (wineboot makes it)"; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

check() {
    exe=$1 subsystem=$2
    [ -s "$dist/$exe" ] || { fail "no $dist/$exe"; return; }
    "$objdump" -p "$dist/$exe" >headers.txt || { fail "$exe: objdump cannot read it"; return; }
    for dll in $(sed -n 's/^[[:space:]]*DLL Name: //p' headers.txt | tr -d '\r'); do
        lower=$(echo "$dll" | tr 'A-Z' 'a-z')
        [ -e "$system32/$lower" ] || fail "$exe needs $dll, which is no system DLL"
    done
    grep -q "^Subsystem.*($subsystem)" headers.txt || fail "$exe is not a $subsystem program: $(grep '^Subsystem' headers.txt)"
    "$windres" -i "$dist/$exe" -O rc >resources.rc 2>/dev/null || { fail "$exe: windres cannot read its resources"; return; }
    [ "$(grep -c 'RT_ICON \*/$' resources.rc)" -eq 5 ] || fail "$exe has not the five icon images"
    grep -q '^1 14 /\* RT_GROUP_ICON \*/' resources.rc || fail "$exe has no icon resource 1"
    for value in "\"ProductName\", \"Quorvindelle/S\"" "\"ProductVersion\", \"$version\"" "\"FileVersion\", \"$version\"" \
                 "\"OriginalFilename\", \"$exe\""; do
        grep -qF "VALUE $value" resources.rc || fail "$exe's version resource lacks $value"
    done
    grep -q 'VALUE "FileDescription", "..*"' resources.rc || fail "$exe's version resource has no FileDescription"
}

work=$(mktemp -d) && cd "$work" || exit 1
check quorvindelle-headless.exe "Windows CUI"
if [ -e "$dist/quorvindelle.exe" ]; then check quorvindelle.exe "Windows GUI"; fi
cd / && rm -rf "$work"
[ $failed -eq 0 ] && echo "ok: system DLLs only, the icon and the version resource"
exit $failed
