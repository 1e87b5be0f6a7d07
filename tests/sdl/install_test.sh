#!/bin/bash
# cmake --install puts a player's files, and only those, in the XDG places; the
# desktop entry starts the installed game by its full path; the developer tools
# come only with their own component; the uninstall recipe of docs/desktop.md
# removes every file the install put there, even after a package was made, and
# only those: a staged (DESTDIR) install is taken back from the stage, and a
# folder that was there before the install stays.
# Usage: install_test.sh BUILD_DIR WORKDIR
set -u
test_case=""
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
status=0
fail() { echo "FAIL${test_case:+ ($test_case)}: $*"; status=1; }

# The files under a folder, one a line, sorted.
files_under() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; echo "FAIL: install"; exit 1; }
want="bin/quorvindelle
share/applications/quorvindelle.desktop
share/doc/quorvindelle/copyright
share/icons/hicolor/128x128/apps/quorvindelle.png
share/icons/hicolor/16x16/apps/quorvindelle.png
share/icons/hicolor/32x32/apps/quorvindelle.png
share/icons/hicolor/48x48/apps/quorvindelle.png
share/icons/hicolor/64x64/apps/quorvindelle.png
share/icons/hicolor/scalable/apps/quorvindelle.svg
share/metainfo/example.quorvindelle.game.metainfo.xml"
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
[ -f "$source_dir/data/changelog" ] && want+=$'\n'"share/doc/quorvindelle/changelog.gz"
[ -f "$source_dir/docs/quorvindelle.6" ] && want+=$'\n'"share/man/man6/quorvindelle.6.gz"
want=$(sort <<<"$want")
got=$(files_under "$prefix")
[ "$got" = "$want" ] || fail "installed files differ from a player's files:
$(diff <(echo "$want") <(echo "$got"))"

[ -x "$prefix/bin/quorvindelle" ] || fail "the game is not executable"
entry="$prefix/share/applications/quorvindelle.desktop"
grep -qxF "Exec=\"$prefix/bin/quorvindelle\"" "$entry" || fail "Exec line: $(grep ^Exec "$entry")"
grep -qx 'Icon=quorvindelle' "$entry" || fail "Icon line"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate"
fi
for gz in "$prefix"/share/doc/quorvindelle/*.gz "$prefix"/share/man/man6/*.gz; do
    [ -f "$gz" ] && { gzip -t "$gz" || fail "$gz is not gzip"; }
done

# Making the package meanwhile keeps the list the recipe reads.
cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
# The uninstall of docs/desktop.md leaves nothing under the prefix, not even
# an empty folder, and a folder with something else in it stays.
mkdir -p "$prefix/share/applications/other" && : >"$prefix/share/applications/other/keep.desktop"
source_dir=${source_dir:-$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")}
sh "$source_dir/scripts/uninstall" "$build/install_manifest.txt" || fail "scripts/uninstall"
[ "$(files_under "$prefix")" = "share/applications/other/keep.desktop" ] ||
    fail "left after uninstalling: $(files_under "$prefix" | tr '\n' ' ')"
rm -r "$prefix/share/applications/other"
left=$(cd "$prefix" && find . -mindepth 1 -type d | grep -v '^\./share/applications$' | grep -v '^\./share$')
[ -z "$left" ] || fail "folders left after uninstalling: $(echo $left)"

# Only what the install put there is taken back, staged or not: a staged
# install (DESTDIR) is uninstalled from the stage and never touches the real
# prefix, and under the prefix a folder that was there before (empty or not)
# stays, with whatever it held.
for staged in no yes; do
    case_status=$status status=0
    test_case="uninstall, staged: $staged"
    real="$work/real $staged"
    stage=""
    [ "$staged" = yes ] && stage="$work/stage $staged"
    root="$stage$real"
    mkdir -p "$real/bin" "$root/share/metainfo" "$root/share/applications"
    : >"$root/share/applications/someone-else.desktop"
    # What a real install at the prefix would have, which a staged one must leave.
    [ "$staged" = yes ] && echo "the real one" >"$real/bin/quorvindelle"
    before=$(cd "$work" && find . -path ./cpack -prune -o -print | sort)
    DESTDIR=$stage cmake --install "$build" --prefix "$real" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "install"; }
    [ -x "$root/bin/quorvindelle" ] && [ -f "$root/share/metainfo/example.quorvindelle.game.metainfo.xml" ] ||
        fail "the install put no game under $root"
    sh "$source_dir/scripts/uninstall" "$build/install_manifest.txt" || fail "scripts/uninstall"
    after=$(cd "$work" && find . -path ./cpack -prune -o -print | sort)
    [ "$after" = "$before" ] || fail "the uninstall did not leave things as they were before the install:
$(diff <(echo "$before") <(echo "$after"))"
    [ "$staged" = no ] || [ "$(cat "$real/bin/quorvindelle")" = "the real one" ] ||
        fail "the uninstall of a staged install changed the real prefix"
    [ "$status" -eq 0 ] && echo "ok: $test_case: only what the install put there was taken back"
    [ "$case_status" -eq 0 ] || status=1
done
test_case=""

# The developer tools, each on its own component.
tools="$work/tools"
cmake --install "$build" --prefix "$tools" --component tools >"$work/tools.log" 2>&1 || { cat "$work/tools.log"; fail "install of the tools"; }
[ "$(files_under "$tools")" = $'bin/quorvindelle-headless\nbin/quorvindelle-throw' ] ||
    fail "the tools component installs: $(files_under "$tools" | tr '\n' ' ')"

[ "$status" -eq 0 ] && echo "ok: installed $(echo $want), uninstalled, tools apart"
exit "$status"
