#!/bin/bash
# The game binary's own answers, before any window opens (so no display is
# given): --help and --version print and end with status 0; each bad command
# line is one line on standard error and status 2, and nothing on standard output.
# Usage: cli_test.sh GAME
set -u
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The settings file is the test's own: none unless a check writes one.
export XDG_CONFIG_HOME="$work/config"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" "$@" >"$work/out" 2>"$work/err" </dev/null; }

run --help
status=$?
[ "$status" -eq 0 ] || fail "--help: status $status"
grep -q '^Usage: quorvindelle \[OPTION\]' "$work/out" || fail "--help: $(cat "$work/out")"
for opt in --zoom --scale --fullscreen --mute --midi --soundfont --record --replay --keep-best --no-fullscreen \
    --no-mute --no-keep-best --version; do
    grep -q -- "^  $opt" "$work/out" || fail "--help does not list $opt"
done
[ -s "$work/err" ] && fail "--help wrote to stderr: $(cat "$work/err")"
echo "ok: --help"

run --version
[ $? -eq 0 ] && grep -qx 'quorvindelle [0-9]\+\.[0-9]\+\(\.[0-9]\+\)\?' "$work/out" || fail "--version: $(cat "$work/out")"
echo "ok: --version: $(cat "$work/out")"

# --help wins over the window: it never needs a display, even with other options.
run --zoom 3 --fullscreen --help
[ $? -eq 0 ] || fail "--zoom 3 --fullscreen --help: $(cat "$work/err")"

# A run that cannot start (here: no display) leaves an older journal of the
# same name byte for byte, and makes no new one.
printf 'journal 1\nat 1 0\nkey 65\nexit 0\n' >"$work/old.journal"
cp "$work/old.journal" "$work/old.copy"
run --mute --record "$work/old.journal"
status=$?
[ "$status" -eq 1 ] && grep -q '^quorvindelle: cannot open a window: ' "$work/err" ||
    fail "--record with no display: status $status, $(cat "$work/err")"
cmp -s "$work/old.journal" "$work/old.copy" || fail "--record with no display changed the older journal"
run --mute --record "$work/new.journal"
[ -e "$work/new.journal" ] && fail "--record with no display left a new journal behind"
echo "ok: --record with no display leaves the journal alone"
# A display that cannot be reached is named in the one line. (A bus address
# that leads nowhere: without one, libdbus would try to start a bus through
# that display, and leak when it cannot.)
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    DISPLAY=:987 "$game" --mute >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^quorvindelle: cannot open a window on DISPLAY=:987: ' "$work/err" ||
    fail "an unreachable display: status $status, $(cat "$work/err")"
echo "ok: an unreachable display: $(cat "$work/err")"

# A value is everything after the first "=".
run --mute "--record=$work/a=b.journal"
status=$?
[ "$status" -eq 1 ] && grep -q '^quorvindelle: cannot open a window: ' "$work/err" ||
    fail "--record=FILE with = in FILE: status $status, $(cat "$work/err")"
echo "ok: --record=a=b.journal is a file name"

# Journals --replay cannot use are refused before any window, in one line and
# at once, however long their first line is; "-" is standard input, as for
# the headless runner.
mkdir "$work/a.dir"
head -c $((64 << 20)) /dev/zero | tr '\0' 'k' >"$work/long.journal"
# (with the runner's own lines, which a window replay skips)
printf 'journal 1\nidle\nwait 10\ntext x\nshot a.png\nat 1 0\nkey 65\nexit 0\n' >"$work/good.journal"
for case in "$work/a.dir|$work/a.dir: not a journal: it is a directory" \
    "$work/long.journal|$work/long.journal:1: the line is longer than 4096 bytes, more than any journal writes"; do
    file=${case%%|*} want=${case#*|}
    timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" --replay "$file" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ "$status" -eq 2 ] && [ "$(cat "$work/err")" = "quorvindelle: $want" ] ||
        fail "--replay $file: status $status, '$(head -c 300 "$work/err")'"
    echo "ok: --replay $file -> $(cat "$work/err")"
done
rm -f "$work/long.journal"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" --mute --replay - <"$work/good.journal" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] && grep -q '^quorvindelle: cannot open a window' "$work/err" ||
    fail "--replay - did not take standard input: status $status, $(cat "$work/err")"
echo "ok: --replay - reads standard input"

while IFS='|' read -r args want; do
    eval "set -- $args"
    run "$@"
    status=$?
    [ "$status" -eq 2 ] || fail "$args: status $status, want 2 ($(cat "$work/err"))"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$args: not one line: $(cat "$work/err")"
    [ "$(cat "$work/err")" = "quorvindelle: $want" ] || fail "$args: '$(cat "$work/err")', want 'quorvindelle: $want'"
    [ -s "$work/out" ] && fail "$args wrote to stdout"
    echo "ok: $args -> $(cat "$work/err")"
done <<'TABLE'
--nope|unknown option '--nope' (try --help)
--replay /nonexistent/run.journal|/nonexistent/run.journal: cannot read: No such file or directory
--record /nonexistent/run.journal|cannot write the journal /nonexistent/run.journal: No such file or directory
--record a --replay b|--record and --replay cannot go together
-h|unknown option '-h' (try --help)
extra|unexpected argument 'extra' (try --help)
--zoom|--zoom needs a value: N|auto
--zoom 0|--zoom: '0' is no zoom (1 to 6, or auto)
--zoom 6.5|--zoom: '6.5' is no zoom (1 to 6, or auto)
--scale blurry|--scale: 'blurry' is no scaling (sharp or integer)
--zoom=huge|--zoom: 'huge' is no zoom (1 to 6, or auto)
--fullscreen=no|--fullscreen takes no value
--mute=1|--mute takes no value
--midi 14|--midi: '14' is no MIDI port (CLIENT:PORT, builtin or none)
--midi ''|--midi: '' is no MIDI port (CLIENT:PORT, builtin or none)
--soundfont /nonexistent/font.sf2|--soundfont: cannot read the soundfont '/nonexistent/font.sf2'
--soundfont /|--soundfont: cannot read the soundfont '/'
--help --nope|unknown option '--nope' (try --help)
--record --keep-best|--record needs a value: FILE, not the option '--keep-best' (--record=VALUE takes any value)
--soundfont /etc/passwd|--soundfont: '/etc/passwd' is not a soundfont (no SoundFont header)
--replay /nonexistent/run.journal|/nonexistent/run.journal: cannot read: No such file or directory
--record /nonexistent/run.journal|cannot write the journal /nonexistent/run.journal: No such file or directory
--record a --replay b|--record and --replay cannot go together
TABLE
# The settings file is read at start, before the window: a bad line is said
# with the file and the line, the game goes on (here to its missing display),
# and the file stays as written.
mkdir -p "$XDG_CONFIG_HOME/quorvindelle"
printf '# mine\nscale = round\nzoom = 2\n' >"$XDG_CONFIG_HOME/quorvindelle/settings"
run
status=$?
[ "$status" -eq 1 ] || fail "a bad settings line: status $status, want 1 (no display): $(cat "$work/err")"
[ "$(head -n1 "$work/err")" = "quorvindelle: $XDG_CONFIG_HOME/quorvindelle/settings:2: scale: 'round' is no scaling (sharp or integer); it takes its default" ] ||
    fail "a bad settings line was said as: $(cat "$work/err")"
grep -q '^quorvindelle: cannot open a window: ' "$work/err" || fail "after a bad settings line: $(cat "$work/err")"
[ "$(cat "$XDG_CONFIG_HOME/quorvindelle/settings")" = "$(printf '# mine\nscale = round\nzoom = 2')" ] || fail "the settings file changed"
echo "ok: a bad settings line: $(head -n1 "$work/err")"
# What is no settings file is one line before the window, never read whole
# nor waited on: a named pipe no one writes, an endless device, a file longer
# than any settings file.
settings=$XDG_CONFIG_HOME/quorvindelle/settings
mkfifo "$work/fifo"
for case in "fifo|cannot read $settings: it is a named pipe, not a file" \
    "zero|cannot read $settings: it is a device, not a file" \
    "long|$settings is longer than any settings file (more than 65536 bytes)"; do
    kind=${case%%|*} want="quorvindelle: ${case#*|}; the game starts with its defaults"
    rm -f "$settings"
    case $kind in
    fifo) ln -s "$work/fifo" "$settings" ;;
    zero) ln -s /dev/zero "$settings" ;;
    long) head -c $((100 << 20)) /dev/zero | tr '\0' '\n' >"$settings" ;;
    esac
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" --mute >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ "$status" -eq 1 ] && [ "$(head -n1 "$work/err")" = "$want" ] && grep -q '^quorvindelle: cannot open a window' "$work/err" ||
        fail "a settings file that is $kind: status $status, '$(head -c 300 "$work/err")'"
    echo "ok: a settings file that is $kind: $(head -n1 "$work/err")"
done
rm -f "$settings" "$work/fifo"

# keep-best = yes of the file, turned off for one run by --no-keep-best: the
# kept folder (here one that cannot be made) is not even looked at.
printf 'keep-best = yes\n' >"$settings"
touch "$work/state"
for args in "" "--no-keep-best"; do
    XDG_STATE_HOME="$work/state" run --mute $args
    status=$?
    [ "$status" -eq 1 ] || fail "keep-best = yes ${args:-alone}: status $status: $(cat "$work/err")"
    if [ -n "$args" ]; then
        [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^quorvindelle: cannot open a window' "$work/err" ||
            fail "--no-keep-best still kept: $(cat "$work/err")"
    else
        grep -q "^quorvindelle: cannot keep the best 20 in $work/state/quorvindelle" "$work/err" ||
            fail "keep-best = yes of the file was not used: $(cat "$work/err")"
    fi
done
rm -f "$settings" "$work/state"
echo "ok: --no-keep-best turns the file's keep-best = yes off for one run"

# A zoom integer scaling cannot show is said, from the command line or the file.
printf 'zoom = 2.5\n' >"$settings"
for args in "--scale integer --zoom 1.5|1.5|1" "--scale integer|2.5|2"; do
    IFS='|' read -r opts asked shown <<<"$args"
    run --mute $opts
    [ "$(head -n1 "$work/err")" = "quorvindelle: zoom $asked is not whole, and integer scaling shows whole zooms only: the window opens at zoom $shown" ] ||
        fail "$opts with zoom = 2.5 in the file: $(cat "$work/err")"
    echo "ok: $opts: $(head -n1 "$work/err")"
done
rm -f "$settings"

run --help
grep -q 'quorvindelle/settings' "$work/out" || fail "--help does not name the settings file"
rm -rf "$XDG_CONFIG_HOME"

echo "all command-line checks passed"
