#!/bin/bash
# The settings file as the shipped game rewrites it from its window
# (Ctrl+Alt+Plus), on a private Xvfb display: a line the person adds while the
# game runs stays; a file that is a link stays a link and its target changes;
# a read-only file stays as it is and is said once; under a window manager,
# --no-fullscreen opens a window where the file says fullscreen = yes.
# Usage: settings_window.sh WORKDIR GAME X_CLOSE
# Exit status 77 (skipped) only when Xvfb cannot start.
set -u
game=$2 xclose=$3
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
begin_test "$1" xdotool setxkbmap xprop xwininfo openbox
export SDL_AUDIODRIVER=dummy
start_x_session 1600x1600
# As on a desktop that hands Ctrl+Alt+keypad keys to programs.
setxkbmap -option srvrkeys:none || fail "setxkbmap cannot hand the keypad keys to programs"
settings="$XDG_CONFIG_HOME/quorvindelle/settings"
mkdir -p "$XDG_CONFIG_HOME/quorvindelle" "$work/dotfiles"

# A line added by hand while the game runs is there after the game's change.
printf '# mine\nzoom = 1\n' >"$settings"
start_app "$game" --mute
printf '# mine, edited while it runs\nmy-key = kept\nzoom = 1\nmute = yes\n' >"$settings"
xdotool key ctrl+alt+plus
wait_for 'grep -q "^zoom = 1\.[0-9]" "$settings"' 5 || fail "Ctrl+Alt+Plus was not kept: $(cat "$settings")"
close_game "a hand edit"
want=$(printf '# mine, edited while it runs\nmy-key = kept\nzoom = %s\nmute = yes' "$(sed -n 's/^zoom = //p' "$settings")")
[ "$(cat "$settings")" = "$want" ] || fail "the hand edit was not kept: $(cat "$settings")"
[ ! -s "$work/app.err" ] || fail "a hand edit: $(cat "$work/app.err")"
echo "ok: a line added while the game runs stays: $(tr '\n' '|' <"$settings")"

# A link into a dotfiles folder stays a link.
printf '# in git\nzoom = 1\n' >"$work/dotfiles/settings"
rm -f "$settings"
ln -s "$work/dotfiles/settings" "$settings"
start_app "$game" --mute
xdotool key ctrl+alt+plus
wait_for 'grep -q "^zoom = 1\.[0-9]" "$work/dotfiles/settings"' 5 ||
    fail "the link's target was not changed: $(cat "$work/dotfiles/settings")"
close_game "a linked file"
[ -L "$settings" ] || fail "the settings link was replaced by a file"
[ "$(ls "$work/dotfiles")" = settings ] || fail "left beside the target: $(ls "$work/dotfiles")"
echo "ok: a linked settings file stays a link, its target says $(grep zoom "$work/dotfiles/settings")"

# A read-only file is left as it is, and said once.
rm -f "$settings"
printf '# fixed\nzoom = 1\n' >"$settings"
chmod 444 "$settings"
start_app "$game" --mute
xdotool key ctrl+alt+plus
wait_for 'grep -q . "$work/app.err"' 5 || fail "a read-only file: nothing was said"
xdotool key ctrl+alt+plus
sleep 0.5
close_game "a read-only file"
[ "$(cat "$work/app.err")" = "quorvindelle: cannot keep the settings in $settings (it is read-only); the game plays on" ] ||
    fail "a read-only file was said as: $(cat "$work/app.err")"
[ "$(cat "$settings")" = "$(printf '# fixed\nzoom = 1')" ] && [ "$(stat -c %a "$settings")" = 444 ] ||
    fail "the read-only file changed: $(stat -c %a "$settings") $(cat "$settings")"
[ "$(ls "$XDG_CONFIG_HOME/quorvindelle")" = settings ] || fail "left beside it: $(ls "$XDG_CONFIG_HOME/quorvindelle")"
echo "ok: a read-only settings file stays as it is: $(cat "$work/app.err")"

# fullscreen = yes of the file, and --no-fullscreen for one run.
rm -f "$settings"
printf 'fullscreen = yes\n' >"$settings"
start_openbox
client_size() { xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
start_app "$game" --mute
wait_for '[ "$(client_size)" = 1600x1600 ]' 5 || fail "fullscreen = yes: window $(client_size)"
close_game "fullscreen = yes"
start_app "$game" --mute --no-fullscreen
sleep 1
[ "$(client_size)" = 640x702 ] || fail "--no-fullscreen: window $(client_size)"
xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && fail "--no-fullscreen: $(xprop -id "$wid" _NET_WM_STATE)"
close_game "--no-fullscreen"
[ "$(cat "$settings")" = "fullscreen = yes" ] || fail "--no-fullscreen changed the file: $(cat "$settings")"
echo "ok: --no-fullscreen opens a 640x702 window where the file says fullscreen = yes"
