#!/bin/bash
# The Debian package: made with cpack from the build, it holds a player's files
# under /usr and nothing else, lintian finds no error in it, its dependencies
# name SDL (from the linked libraries) and recommend what the game opens at
# run time; unpacked into a folder of its own, the game its desktop entry
# names opens its window under Xvfb, draws the title and ends on a close
# request with status 0, printing nothing.
# Usage: package_test.sh BUILD_DIR WORKDIR X_CLOSE
set -u
build=$1 xclose=$3
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
begin_test "$2" cpack dpkg-deb lintian appstreamcli xdotool xwd convert

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
debs=("$work"/out/quorvindelle_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package: $(ls "$work/out")"
deb=${debs[0]}
echo "package: ${deb##*/}, $(stat -c %s "$deb") bytes"

# lintian: no error; warnings and notes are shown.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

depends=$(dpkg-deb -f "$deb" Depends) recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$depends" == *libsdl2-2.0-0* ]] || fail "Depends does not name SDL: $depends"
for want in libfluidsynth3 libasound2 soundfont; do
    [[ "$recommends" == *$want* ]] || fail "Recommends does not name $want: $recommends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section $(dpkg-deb -f "$deb" Section)"

# The files: the player's, under /usr; the game in /usr/games.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/files"
for want in usr/games/quorvindelle usr/share/applications/quorvindelle.desktop \
    usr/share/doc/quorvindelle/copyright usr/share/icons/hicolor/scalable/apps/quorvindelle.svg \
    usr/share/icons/hicolor/48x48/apps/quorvindelle.png; do
    grep -qx "$want" "$work/files" || fail "$want is not in the package"
done
! grep -v '^usr/' "$work/files" || fail "files outside /usr"
! grep 'headless\|throw' "$work/files" || fail "developer tools in the package"

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
entry="$root/usr/share/applications/quorvindelle.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = /usr/games/quorvindelle ] || fail "the desktop entry starts: $exec_line"
# The software-centre description: valid, and its screenshots are the pictures of docs/screens.
metainfo="$root/usr/share/metainfo/example.quorvindelle.game.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metainfo in the package"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$work/appstream.log")"
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
shots=$(sed -n 's|.*<image>.*/screens/\([^<]*\)</image>.*|\1|p' "$metainfo")
[ -n "$shots" ] || fail "no screenshots in the metainfo"
for shot in $shots; do
    [ -f "$source_dir/docs/screens/$shot" ] || fail "screenshot $shot is not in docs/screens"
done

start_x_session
export SDL_AUDIODRIVER=dummy
"$root$exec_line" >"$work/out.txt" 2>"$work/err.txt" &
app_pid=$!
wait_for '[ -n "$(window_id)" ]' 10 || fail "no window: $(cat "$work/err.txt")"
wid=$(window_id)
drawn() {
    xwd -silent -id "$wid" 2>/dev/null | convert xwd:- -format '%[fx:maxima.intensity > 0]' info: 2>/dev/null | grep -q 1
}
wait_for drawn 10 || fail "the title never drew"
kill -0 "$app_pid" 2>/dev/null || fail "the game ended by itself: $(cat "$work/err.txt")"
"$xclose" "$wid" || fail "cannot send the close request"
wait_for '! kill -0 "$app_pid" 2>/dev/null' 5 || fail "still runs after a close request"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/err.txt")"
[ ! -s "$work/out.txt" ] && [ ! -s "$work/err.txt" ] || fail "printed: $(cat "$work/out.txt" "$work/err.txt")"
echo "ok: lintian clean of errors, files under /usr, the unpacked game reached its title and closed"
