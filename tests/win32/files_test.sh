#!/bin/bash
# The Windows game's files where a player has them, under Wine: the folder
# is %APPDATA%\Quorvindelle\ (asked of the command processor, as a player
# would look it up).
#   - settings round trip: a settings file written as Notepad writes it
#     (CR LF) is read at start; Ctrl+Alt+Plus rewrites only the zoom's line,
#     in the file's own line ends, every other line kept; the next start opens
#     at that zoom;
#   - the kept table round trip: --keep-best keeps a name typed in the game,
#     and the next --keep-best run starts with it (its journal holds it);
#   - a damaged best20 is kept aside as best20.damaged-1, byte for byte, with
#     one line, and the table starts empty;
#   - two games at once (two quorvindelle-headless.exe --keep-best playing
#     ten strikes each at the same moment) keep both rows and both games;
#   - a best20 that is a link is written through it, and stays a link.
# Usage: files_test.sh WORKDIR WINE GAME HEADLESS SCRIPTS PREFIX
# Exit status 77 (skipped) only when Xvfb or Wine is missing.
set -u

wine=$2 game=$3 headless=$4 scripts=$5 prefix=$6
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../x_session.sh"
source "$here/wine_x.sh"
begin_test "$1" xdotool xwininfo import compare openbox

start_x_session 1600x1200
start_openbox
start_wine_session "$prefix" "$wine"
set_dpi 96

appdata=$(wine_run cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
case $appdata in
    [A-Za-z]:\\*) ;;
    *) fail "the command processor names no %APPDATA%: '$appdata'" ;;
esac
folder=$(WINEPREFIX=$wine_prefix winepath -u "$appdata\\Quorvindelle" 2>/dev/null)
[ -n "$folder" ] || fail "winepath cannot name $appdata\\Quorvindelle"
rm -rf "$folder"
mkdir -p "$folder"
echo "ok: the folder is $appdata\\Quorvindelle ($folder)"

start_game() { start_app "$wine" "$game" "$@"; }
close_game() {
    close_with_alt_f4 "$1" 10
}
client_size() { xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }

# The main menu as the headless runner draws it: the game waits there for keys.
printf 'idle\nshot menu_want.png\n' >"$work/menu.script"
(cd "$work" && wine_run "$headless" --no-midi menu.script >menu.log 2>&1) || fail "headless menu: $(cat "$work/menu.log")"
at_menu() {
    wait_for 'import -window "$wid" "$work/now.png" 2>/dev/null && same_picture "$work/now.png" "$work/menu_want.png"' 20 ||
        fail "$1: the game did not reach the menu ($work/now.png)"
}

# --- The settings, written as Notepad writes them.
test_case="settings round trip"
printf '# mine\r\nmute = yes\r\nmy-key = kept\r\n' >"$folder/settings"
start_game
at_menu "first start"
[ "$(client_size)" = "640x702" ] || fail "the first start is not at zoom 1: $(client_size)"
activate "$wid" || fail "the game's window never became the active one"
xdotool key ctrl+alt+plus
wait_for 'grep -q "^zoom = " "$folder/settings"' 5 || fail "Ctrl+Alt+Plus was not kept: $(od -c "$folder/settings" | head)"
wait_for '[ "$(client_size)" != "640x702" ]' 5 || fail "Ctrl+Alt+Plus did not zoom the window"
zoomed=$(client_size)
close_game "settings, first run"
zoom=$(sed -n 's/^zoom = \([0-9.]*\)\r$/\1/p' "$folder/settings")
[ -n "$zoom" ] || fail "the zoom line lost the file's CR LF: $(od -c "$folder/settings" | tail -n 4)"
[ "$(cat "$folder/settings")" = "$(printf '# mine\r\nmute = yes\r\nmy-key = kept\r\nzoom = %s\r' "$zoom")" ] ||
    fail "the file was not kept as written: $(od -c "$folder/settings")"
grep -q "my-key" "$work/app.err" || fail "the unknown key was not said: $(cat "$work/app.err")"
start_game
wait_for '[ "$(client_size)" = "$zoomed" ]' 10 || fail "the next start is at $(client_size), not the kept $zoomed"
# The menu, scaled: a close is taken at the game's next servicing.
sleep 3
close_game "settings, second run"
ls "$folder" | grep -q '\.new' && fail "a temporary was left: $(ls "$folder")"
echo "ok: $test_case: zoom = $zoom kept in its own line, every other line as written; the next start opens at $zoomed"
rm -f "$folder/settings"

# --- The kept table: a name typed in one run is there in the next.
test_case="kept table round trip"
start_game --keep-best
at_menu "--keep-best"
activate "$wid" || fail "the game's window never became the active one"
xdotool key --delay 150 Down Down Down Return
sleep 0.5
xdotool type --delay 80 'Kept'
xdotool key Return
wait_for 'grep -q "^name \"Kept\"$" "$folder/best20" 2>/dev/null' 10 ||
    fail "no name kept in $folder/best20: $(cat "$folder/best20" 2>&1) $(cat "$work/app.err")"
close_game "--keep-best, first run"
start_game --keep-best --record "$(win_path "$work/next.journal")"
at_menu "--keep-best, second run"
close_game "--keep-best, second run"
grep -q '^best name "Kept"' "$work/next.journal" ||
    fail "the second run did not start with the kept name: $(grep '^best' "$work/next.journal")"
echo "ok: $test_case: the name typed in one run starts the next"

# --- A damaged table is kept aside.
test_case="damaged table"
printf 'quorvindelle best 1\nname "Kept"\ngames x\n' >"$folder/best20"
cp "$folder/best20" "$work/damaged"
start_game --keep-best
at_menu "a damaged best20"
close_game "a damaged best20"
cmp -s "$folder/best20.damaged-1" "$work/damaged" || fail "the damaged file was not kept aside whole: $(ls "$folder")"
# Wine's own sound drivers say their lines too: the game's are its own.
[ "$(grep -c '^quorvindelle: ' "$work/app.err")" -eq 1 ] || fail "not one line: $(grep '^quorvindelle: ' "$work/app.err")"
grep -qF "the file is kept as $appdata\\Quorvindelle\\best20.damaged-1" "$work/app.err" ||
    fail "the line does not name the kept file: $(cat "$work/app.err")"
echo "ok: $test_case: kept as best20.damaged-1, one line"

# --- Two games at once, each ending with a row.
test_case="two games at once"
rm -f "$folder"/best20*
grep -v '^shot\|^textdump' "$scripts/ten_strikes.script" >"$work/game.script"
(cd "$work" && wine_run "$headless" --no-midi --keep-best game.script >a.log 2>&1) &
a=$!
(cd "$work" && wine_run "$headless" --no-midi --keep-best game.script >b.log 2>&1) &
b=$!
wait "$a" || fail "the first game: $(cat "$work/a.log")"
wait "$b" || fail "the second game: $(cat "$work/b.log")"
grep -qx 'games 2' "$folder/best20" || fail "not both games counted: $(cat "$folder/best20")"
[ "$(grep -c '^row [0-9]* 10 4 ""$' "$folder/best20")" -eq 2 ] || fail "not both rows kept: $(cat "$folder/best20")"
ls "$folder" | grep -q '\.new' && fail "a temporary was left: $(ls "$folder")"
echo "ok: $test_case: both rows and both games kept"

# --- A best20 that is a link (made on the Unix side, as a dotfiles folder
# would be) is written through to the file it names and stays a link.
test_case="a linked table"
mkdir -p "$work/dotfiles"
mv "$folder/best20" "$work/dotfiles/best20"
ln -s "$work/dotfiles/best20" "$folder/best20"
(cd "$work" && wine_run "$headless" --no-midi --keep-best game.script >c.log 2>&1) || fail "the third game: $(cat "$work/c.log")"
[ -L "$folder/best20" ] || fail "the link was replaced: $(ls -l "$folder")"
grep -qx 'games 3' "$work/dotfiles/best20" || fail "the file the link names was not written: $(cat "$work/dotfiles/best20")"
[ "$(ls "$work/dotfiles")" = "best20" ] || fail "left beside the file: $(ls "$work/dotfiles")"
echo "ok: $test_case: written through the link, which stays"
test_case=""
rm -rf "$folder"
