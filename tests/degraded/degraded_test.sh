#!/bin/bash
# One poor environment for the real game:
#   no_display        no DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER: one line on
#                     stderr, status 1, nothing on stdout;
#   under its own Xvfb, each time the window opens, the title draws, the game
#   keeps running until a close request, ends with status 0 and prints nothing:
#   no_audio_device   SDL's audio driver cannot open ("dsp" without /dev/dsp,
#                     then a driver name SDL does not know, said in SDL's
#                     words), SDL's own probing, which on a machine without
#                     sound finds nothing, and a sound server's driver without
#                     XDG_RUNTIME_DIR, which the line names as the cause;
#   everything_present the built-in synth plays (its device opens, here SDL's
#                     disk driver, whose file appears): the check the other
#                     cases rely on;
#   no_soundfont      /usr/share/sounds covered by an empty folder;
#   not_a_soundfont   /usr/share/sounds covered by one whose default-GM.sf2 is
#                     a RIFF file of another form (WAVE);
#   no_libfluidsynth  the library covered by an empty file;
#   no_libasound      the library covered by one holding only the functions
#                     SDL2 links, all finding nothing (SDL2 itself needs the file);
#   fake_libraries    each fake library set the sound tests build, found first
#                     on the library path, with SDL_AUDIODRIVER unset so that
#                     SDL's own ALSA audio calls into the fakes too;
#   fluidsynth_checks a libfluidsynth.so.3 lacking one function (no device, as
#                     without the library), and one that passes every check of
#                     its files but that the loader refuses: the device opens,
#                     the game plays on in silence and says so in one line;
#   cut_libfluidsynth the real libfluidsynth.so.3 cut short inside its last
#                     loadable segment (an interrupted unpack), found first on
#                     the library path: no sound and one line naming the file,
#                     where loading it would end the game with SIGBUS;
#   named_pipes       a named pipe, which no one writes, as --soundfont, as
#                     `soundfont =` in the settings file, as the usual
#                     soundfont, and as a libfluidsynth.so.3 on the library
#                     path: each is one line, never a wait for a writer;
#   junk_soundfont    `soundfont =` naming a file that begins as a soundfont
#                     and holds junk after: FluidSynth turns it down, and the
#                     game says so in one line naming the file, with nothing
#                     of FluidSynth's own libraries (a GLib CRITICAL line).
# The game gets no option and no variable of its own: files are hidden with
# bind mounts in a private mount namespace (root and unshare needed, else the
# case is skipped with status 77, as it is when Xvfb cannot start).
# Usage: degraded_test.sh CASE GAME X_CLOSE STANDIN_ASOUND WORKDIR [FAKE_DIR BROKEN_DIR LACKING_DIR TLS_DIR]
set -u
case=$1 game=$2 xclose=$3 standin=$4 fake_dir=${6:-} broken_dir=${7:-} lacking_dir=${8:-} tls_dir=${9:-}
game_env=()
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
test_case=$case
begin_test "$5"

no_display() {
    local status
    timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -ne 124 ] || fail "still running after 10 s with no display to show it on: $(cat "$work/err")"
    [ "$status" -eq 1 ] || fail "ended with status $status: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "printed on stdout: $(cat "$work/out")"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^quorvindelle: cannot open a window: .' "$work/err" ||
        fail "stderr is not one clear line: $(cat "$work/err")"
    echo "ok: status 1, stderr: $(cat "$work/err")"
}

start_xvfb() {
    command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/deps.sh installs it)"
    start_x_session
}

# Covering files needs a private mount namespace: root, and unshare allowed.
need_mounts() {
    [ "$(id -u)" -eq 0 ] || skip "hiding files needs root"
    command -v unshare >/dev/null || skip "no unshare"
    unshare --mount true 2>/dev/null || skip "unshare --mount is not permitted here"
}

# The real file behind a library name as the dynamic loader finds it.
library_file() {
    local path
    path=$(ldconfig -p | awk -v n="$1" '$1 == n && /x86-64/ { print $NF; exit }')
    [ -n "$path" ] || path=$(ldconfig -p | awk -v n="$1" '$1 == n { print $NF; exit }')
    [ -n "$path" ] || fail "$1 is not installed"
    readlink -f "$path"
}

# Whether the window shows anything but black: the title has drawn.
drawn() {
    xwd -silent -id "$wid" 2>/dev/null | convert xwd:- -format '%[fx:maxima.intensity > 0]' info: 2>/dev/null | grep -q 1
}
audio_threads() { grep -l '^SDLAudio' /proc/"$app_pid"/task/*/comm 2>/dev/null | wc -l; }
# The built-in synth closes its device while nothing sounds, so an audio
# thread says little: SDL's disk driver's file says whether it ever opened.
export SDL_DISKAUDIOFILE=$work/audio.raw

# Runs the game with SDL_AUDIODRIVER=$1 (unset when empty), the file or folder $3 covered by $2
# (none when $2 is empty); $4 says whether the built-in synth must play
# (yes, no, any); $6, where given, what the one line on stderr says is missing
# when there is no sound at all.
run_game() {
    local driver=$1 cover=$2 target=$3 synth=$4 what=$5 reason=${6:-} status
    : >"$work/out"
    : >"$work/err"
    rm -f "$SDL_DISKAUDIOFILE"
    local audio=(env -u SDL_AUDIODRIVER "${game_env[@]}")
    [ -n "$driver" ] && audio=(env SDL_AUDIODRIVER="$driver" "${game_env[@]}")
    if [ -n "$cover" ]; then
        "${audio[@]}" unshare --mount sh -c 'mount --bind "$1" "$2" && exec "$3"' sh \
            "$cover" "$target" "$game" >"$work/out" 2>"$work/err" &
    else
        "${audio[@]}" "$game" >"$work/out" 2>"$work/err" &
    fi
    app_pid=$!
    wait_for '[ -n "$(window_id)" ]' 10 || fail "$what: no window: $(cat "$work/err")"
    wid=$(window_id)
    wait_for drawn 10 || fail "$what: the title never drew"
    # The synth's device opens before the title draws.
    case $synth in
    yes) [ -e "$SDL_DISKAUDIOFILE" ] || fail "$what: the built-in synth does not play" ;;
    no) [ ! -e "$SDL_DISKAUDIOFILE" ] && [ "$(audio_threads)" -eq 0 ] || fail "$what: an audio device plays" ;;
    esac
    sleep 1
    kill -0 "$app_pid" 2>/dev/null || fail "$what: the game ended by itself: $(cat "$work/err")"
    "$xclose" "$wid" || fail "$what: cannot send the close request"
    wait_for '! kill -0 "$app_pid" 2>/dev/null' 5 || fail "$what: still runs after a close request"
    wait "$app_pid"
    status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "$what: status $status: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$what: printed on stdout: $(cat "$work/out")"
    # SDL's disk driver announces itself and its file: the test's own choice.
    grep -v -e '^CRITICAL: You are using the SDL disk i/o audio driver!$' -e '^CRITICAL:  Writing to file \[' \
        "$work/err" >"$work/err.game"
    # Without any sound output the game says why in one line; otherwise nothing.
    if [ -s "$work/err.game" ]; then
        [ "$synth" != yes ] && [ "$(wc -l <"$work/err.game")" -eq 1 ] &&
            grep -q "^quorvindelle: no sound: .*$reason" "$work/err.game" ||
            fail "$what: printed on stderr: $(cat "$work/err.game")"
        echo "ok: $what: window, title, close, status 0, stderr: $(cat "$work/err.game")"
        return
    fi
    echo "ok: $what: window, title, close, status 0, nothing printed"
}

for tool in xwd convert; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
case $case in
no_display) no_display ;;
no_audio_device)
    start_xvfb
    [ -e /dev/dsp ] || run_game dsp "" "" no "SDL_AUDIODRIVER=dsp without /dev/dsp"
    run_game no-such-driver "" "" no "SDL_AUDIODRIVER names no driver" \
        "no audio device (SDL: .*no-such-driver"
    game_env=(XDG_RUNTIME_DIR=)
    run_game pulseaudio "" "" no "no XDG_RUNTIME_DIR for PulseAudio" \
        "no audio device: XDG_RUNTIME_DIR is not set, so no sound server (PipeWire, PulseAudio) can be reached"
    game_env=(XDG_RUNTIME_DIR="$work/nothing")
    run_game pulseaudio "" "" no "XDG_RUNTIME_DIR naming no folder" \
        "no audio device: XDG_RUNTIME_DIR=$work/nothing is no folder"
    game_env=()
    # SDL's own choice: silent on a machine without a sound card, heard on one with.
    run_game "" "" "" any "SDL_AUDIODRIVER unset, SDL probes the machine"
    ;;
everything_present)
    start_xvfb
    run_game disk "" "" yes "every part there, SDL's disk audio device"
    ;;
no_soundfont)
    need_mounts
    start_xvfb
    mkdir -p "$work/empty"
    run_game disk "$work/empty" /usr/share/sounds no "/usr/share/sounds empty" \
        "no soundfont in /usr/share/sounds/sf2 or sf3 (such as timgm6mb-soundfont)"
    ;;
not_a_soundfont)
    need_mounts
    start_xvfb
    mkdir -p "$work/sounds/sf2"
    printf 'RIFF\044\0\0\0WAVEfmt \020\0\0\0\001\0\002\0\104\254\0\0\020\261\002\0\004\0\020\0data\0\0\0\0' \
        >"$work/sounds/sf2/default-GM.sf2"
    run_game disk "$work/sounds" /usr/share/sounds no "default-GM.sf2 a WAVE file" \
        "no soundfont: /usr/share/sounds/sf2/default-GM.sf2 is a RIFF file of the form WAVE, not a soundfont"
    ;;
fluidsynth_checks)
    start_xvfb
    [ -n "$lacking_dir" ] && [ -n "$tls_dir" ] || fail "the fake FluidSynth folders are not given"
    game_env=(LD_LIBRARY_PATH="$lacking_dir:$fake_dir")
    run_game disk "" "" no "libfluidsynth.so.3 lacking one function" \
        "libfluidsynth.so.3 at $lacking_dir/libfluidsynth.so.3 lacks fluid_synth_noteoff"
    game_env=(LD_LIBRARY_PATH="$tls_dir:$fake_dir")
    run_game disk "" "" any "libfluidsynth.so.3 that passes the checks but cannot load" "cannot be loaded"
    [ -e "$SDL_DISKAUDIOFILE" ] && grep -q 'libfluidsynth.so.3 cannot be loaded: ' "$work/err.game" ||
        fail "the device did not open, or the failed load was not said: $(cat "$work/err.game")"
    ;;
cut_libfluidsynth)
    start_xvfb
    command -v readelf >/dev/null || fail "readelf is not installed (binutils)"
    real=$(library_file libfluidsynth.so.3)
    # The end of the last loadable segment and of the dynamic section in the
    # file: the cut falls on the first page boundary past the dynamic section,
    # so that the section is whole and the loader's relocations reach pages the
    # file no longer has.
    load_end=0 dyn_end=0
    while read -r type offset _ _ filesz _; do
        case $type in
        LOAD) load_end=$((offset + filesz)) ;;
        DYNAMIC) dyn_end=$((offset + filesz)) ;;
        esac
    done < <(readelf -lW "$real" | awk '$1 == "LOAD" || $1 == "DYNAMIC"')
    cut=$(((dyn_end + 4095) / 4096 * 4096))
    [ "$dyn_end" -gt 0 ] && [ "$cut" -lt "$load_end" ] ||
        fail "no page boundary between the dynamic section ($dyn_end) and the segment's end ($load_end)"
    mkdir -p "$work/cut"
    head -c "$cut" "$real" >"$work/cut/libfluidsynth.so.3"
    game_env=(LD_LIBRARY_PATH="$work/cut")
    run_game disk "" "" no "libfluidsynth.so.3 cut at $cut of $load_end bytes" \
        "$work/cut/libfluidsynth.so.3 is cut short"
    ;;
named_pipes)
    mkfifo "$work/font.sf2" || fail "cannot make a named pipe"
    # Refused before the window: one line, status 2, within a bound.
    timeout 10 "$game" --soundfont "$work/font.sf2" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -ne 124 ] || fail "--soundfont with a named pipe: still running after 10 s"
    [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
        [ "$(cat "$work/err")" = "quorvindelle: --soundfont: cannot read the soundfont '$work/font.sf2': it is a named pipe" ] ||
        fail "--soundfont with a named pipe: status $status: $(cat "$work/err")"
    echo "ok: --soundfont with a named pipe: $(cat "$work/err")"
    # In the settings file the line is said and the game goes on, here to its
    # missing display.
    mkdir -p "$XDG_CONFIG_HOME/quorvindelle"
    echo "soundfont = $work/font.sf2" >"$XDG_CONFIG_HOME/quorvindelle/settings"
    timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -ne 124 ] || fail "soundfont = a named pipe: still running after 10 s"
    [ "$status" -eq 1 ] && [ "$(head -n1 "$work/err")" = "quorvindelle: $XDG_CONFIG_HOME/quorvindelle/settings:1: soundfont: cannot read the soundfont '$work/font.sf2': it is a named pipe; it takes its default" ] ||
        fail "soundfont = a named pipe: status $status: $(cat "$work/err")"
    echo "ok: soundfont = a named pipe: $(head -n1 "$work/err")"
    rm -r "$XDG_CONFIG_HOME/quorvindelle"
    start_xvfb
    mkdir -p "$work/pipelib"
    mkfifo "$work/pipelib/libfluidsynth.so.3"
    game_env=(LD_LIBRARY_PATH="$work/pipelib")
    run_game disk "" "" no "libfluidsynth.so.3 a named pipe" \
        "libfluidsynth.so.3 is no usable library: $work/pipelib/libfluidsynth.so.3 is a named pipe"
    game_env=()
    need_mounts
    mkdir -p "$work/sounds/sf2"
    mkfifo "$work/sounds/sf2/default-GM.sf2"
    run_game disk "$work/sounds" /usr/share/sounds no "default-GM.sf2 a named pipe" \
        "no soundfont: /usr/share/sounds/sf2/default-GM.sf2 is a named pipe"
    ;;
junk_soundfont)
    start_xvfb
    { printf 'RIFF\0\020\0\0sfbkLIST\004\0\0\0INFO'; head -c 4000 /dev/zero | tr '\0' 'j'; } >"$work/junk.sf2"
    mkdir -p "$XDG_CONFIG_HOME/quorvindelle"
    echo "soundfont = $work/junk.sf2" >"$XDG_CONFIG_HOME/quorvindelle/settings"
    run_game disk "" "" any "a soundfont of junk" "FluidSynth cannot load the soundfont $work/junk.sf2"
    ;;
no_libfluidsynth)
    need_mounts
    start_xvfb
    : >"$work/empty.so"
    run_game disk "$work/empty.so" "$(library_file libfluidsynth.so.3)" no "no libfluidsynth.so.3" \
        "libfluidsynth.so.3 is no usable library: .* is empty"
    ;;
no_libasound)
    need_mounts
    start_xvfb
    run_game disk "$standin" "$(library_file libasound.so.2)" no "libasound.so.2 without ALSA"
    ;;
fake_libraries)
    start_xvfb
    [ -n "$fake_dir" ] && [ -n "$broken_dir" ] || fail "the fake library folders are not given"
    game_env=(LD_LIBRARY_PATH="$fake_dir")
    run_game "" "" "" any "fake libasound, no sequencer"
    game_env=(LD_LIBRARY_PATH="$fake_dir"
              FAKE_SEQ_PORTS="128:0:0x62:0x160004:FLUID Synth (4242):Synth input port (4242-0)")
    run_game "" "" "" no "fake libasound with a synth port"
    game_env=(LD_LIBRARY_PATH="$broken_dir")
    run_game "" "" "" no "fake libasound without a function the game needs, FluidSynth without any"
    game_env=(LD_LIBRARY_PATH="$(dirname "$standin")")
    run_game "" "" "" no "libasound.so.2 with only what SDL2 links"
    ;;
*) fail "unknown case" ;;
esac
