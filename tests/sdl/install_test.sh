#!/bin/bash
# cmake --install puts the game, its desktop entry and its icons in the XDG places.
# Usage: install_test.sh BUILD_DIR PREFIX
set -u
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; echo "FAIL: install"; exit 1; }
status=0
for f in bin/quorvindelle share/applications/quorvindelle.desktop \
    share/icons/hicolor/scalable/apps/quorvindelle.svg \
    share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128}/apps/quorvindelle.png; do
    [ -f "$prefix/$f" ] || { echo "FAIL: $f not installed"; status=1; }
done
[ -x "$prefix/bin/quorvindelle" ] || { echo "FAIL: the game is not executable"; status=1; }
grep -qx 'Exec=quorvindelle' "$prefix/share/applications/quorvindelle.desktop" || { echo "FAIL: Exec line"; status=1; }
grep -qx 'Icon=quorvindelle' "$prefix/share/applications/quorvindelle.desktop" || { echo "FAIL: Icon line"; status=1; }
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/quorvindelle.desktop" || status=1
fi
[ "$status" -eq 0 ] && echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
exit "$status"
