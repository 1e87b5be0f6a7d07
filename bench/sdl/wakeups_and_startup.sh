#!/bin/bash
# What the game costs while it only waits, and how soon its title is up, under
# its own Xvfb and session bus:
#   - for SDL_AUDIODRIVER=dummy (the built-in synth's device really opens) and
#     for a driver that cannot open (no audio at all): wake-ups per second
#     (voluntary + involuntary context switches of every thread, from
#     /proc/PID/task/*/status) and processor use (schedstat run time), per
#     thread and for the whole process, over 10 s at the main menu, at the
#     placement of frame 1, during the name entry, and over the title's 1.5 s
#     pause (its first 1.2 s, the start found by first_frame_shim);
#   - start-up: exec to the first drawn (non-black) title frame reaching the X
#     server, less the time the main thread slept before it, and the same for
#     startup_floor, started in turn, RUNS (9) each; medians and their ratio,
#     and where each program's time goes (medians of its milestones: libraries
#     loaded, SDL video up, window made, first present, first drawn frame).
# With OTHER=GAME2 the start-up also starts GAME2 in turn (another build of
# the game, e.g. before a change), for a comparison measured in one run: its
# ratio and milestones are printed beside the game's.
# With LOAD=N, N stress-ng processor workers run beside the measurements, for
# figures on a loaded machine next to those of an idle one.
# Usage: [PARTS=startup|waiting] [OTHER=GAME2] [LOAD=N] wakeups_and_startup.sh GAME SHIM FLOOR [RUNS]
# e.g. bench/sdl/wakeups_and_startup.sh build/app/quorvindelle \
#        build/bench/sdl/libfirst_frame_shim.so build/bench/sdl/startup_floor
set -u
game=$1 shim=$2 floor=$3 runs=${4:-9}
work=${WORK:-$(mktemp -d)}
game_pid="" load_pid=""
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/x_session.sh"
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$load_pid" ] && kill "$load_pid" 2>/dev/null
    cleanup_x_session
    wait 2>/dev/null
}
trap cleanup EXIT
start_x_session
export SDL_DISKAUDIOFILE=$work/disk.raw

stop_game() { [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null; wait "$game_pid" 2>/dev/null; game_pid=""; }

# One line per thread: tid comm switches run_ns.
sample() {
    local t sw
    for t in /proc/"$game_pid"/task/*; do
        sw=$(awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }' "$t/status" 2>/dev/null) || continue
        echo "${t##*/} $(tr ' ' '_' <"$t/comm") $sw $(cut -d' ' -f1 "$t/schedstat")"
    done
}

# Samples, sleeps $2 seconds, samples again; prints the figures under title $1.
# Threads that ended or began meanwhile count with what they did in the span.
measure() {
    local what=$1 secs=$2 a b
    a=$(sample)
    sleep "$secs"
    b=$(sample)
    awk -v what="$what" -v s="$secs" '
        NR == FNR { sw0[$1] = $3; ns0[$1] = $4; next }
        { name[$1] = $2; sw[$1] = $3 - sw0[$1]; ns[$1] = $4 - ns0[$1]; tsw += sw[$1]; tns += ns[$1] }
        END {
            printf "%-44s whole process %7.1f wake-ups/s %7.3f %% of a core\n", what, tsw / s, tns / (s * 1e7)
            for (t in sw) if (sw[t] > 0 || ns[t] > 0)
                printf "    thread %-8s %-16s %7.1f wake-ups/s %7.3f %%\n", t, name[t], sw[t] / s, ns[t] / (s * 1e7)
        }' <(echo "$a") <(echo "$b")
}

waiting() {  # $1: SDL_AUDIODRIVER
    local driver=$1 w
    rm -f "$work/long_sleep"
    SDL_AUDIODRIVER=$driver QV_LONG_SLEEP_LOG=$work/long_sleep LD_PRELOAD=$shim "$game" >/dev/null 2>"$work/err" &
    game_pid=$!
    wait_for '[ -s "$work/long_sleep" ]' 20 || fail "no long pause in the title: $(cat "$work/err")"
    measure "title's 1.5 s pause, audio $driver" 1.2
    wait_for '[ -n "$(window_id)" ]' 5
    w=$(window_id)
    sleep 6  # the rest of the title and the layouts; then the main menu waits
    measure "main menu, audio $driver" 10
    xdotool key --window "$w" Return  # Play: frame 1, the placement waits for a click
    sleep 2
    measure "placement of frame 1, audio $driver" 10
    stop_game
    SDL_AUDIODRIVER=$driver "$game" >/dev/null 2>"$work/err" &
    game_pid=$!
    wait_for '[ -n "$(window_id)" ]' 10
    w=$(window_id)
    sleep 8
    xdotool key --window "$w" Down Down Down Return  # D: the name entry
    sleep 2
    measure "name entry, audio $driver" 10
    stop_game
}

# One start of $1 (game or floor): prints first_drawn - exec - slept, and the
# game's milestones, in ms.
one_start() {
    local prog=$1 driver=$2 t0
    rm -f "$work/first"
    t0=$((${EPOCHREALTIME/./} * 1000))  # no fork: taken just before the program starts
    SDL_AUDIODRIVER=$driver QV_FIRST_FRAME_LOG=$work/first LD_PRELOAD=$shim "$prog" >/dev/null 2>&1 &
    game_pid=$!
    wait_for '[ -s "$work/first" ]' 10
    stop_game
    awk -v t0="$t0" '{ v[$1] = $2 }
        function at(k) { return v[k] ? sprintf("%.1f", (v[k] - t0) / 1e6) : "-" }
        END { printf "%.1f %s %s %s %s %s %s %s %s %s\n", (v["first_drawn_ns"] - t0 - v["slept_before_ns"]) / 1e6,
              at("loaded_ns"), at("video_ns"), at("window_ns"), at("text_input_ns"), at("audio_open_ns"),
              at("audio_opened_ns"), at("audio_play_ns"), at("first_present_ns"), at("first_drawn_ns") }' "$work/first"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# The medians of one program's milestones, from its starts file $2, as one line
# under the label $1; a milestone it never reaches is left out.
milestones() {
    local names=("" "libraries loaded" "SDL video up" "window made" "text input on" "audio device opening"
                 "audio device open" "MIDI output open" "first present" "first drawn frame")
    local line k m
    line=$(printf '    %-28s' "$1:")
    for k in 2 3 4 5 6 7 8 9 10; do
        m=$(cut -d' ' -f$k "$2" | grep -v -- - | median)
        [ -n "$m" ] && line+=" ${names[$((k - 1))]} $m;"
    done
    echo "$line"
}

startup() {  # $1: SDL_AUDIODRIVER
    local driver=$1 i g f
    : >"$work/game_starts"
    : >"$work/floor_starts"
    : >"$work/other_starts"
    for ((i = 0; i < runs; i++)); do
        one_start "$floor" "$driver" >>"$work/floor_starts"
        [ -n "${OTHER:-}" ] && one_start "$OTHER" "$driver" >>"$work/other_starts"
        one_start "$game" "$driver" >>"$work/game_starts"
    done
    g=$(cut -d' ' -f1 "$work/game_starts" | median)
    f=$(cut -d' ' -f1 "$work/floor_starts" | median)
    echo "start-up, audio $driver, median of $runs started in turn: game $g ms, floor $f ms, ratio $(awk -v g="$g" -v f="$f" 'BEGIN { printf "%.2f", g / f }')"
    echo "    game runs (ms): $(cut -d' ' -f1 "$work/game_starts" | tr '\n' ' ')"
    echo "    floor runs (ms): $(cut -d' ' -f1 "$work/floor_starts" | tr '\n' ' ')"
    if [ -n "${OTHER:-}" ]; then
        local o
        o=$(cut -d' ' -f1 "$work/other_starts" | median)
        echo "    $OTHER: median $o ms, ratio to the floor $(awk -v g="$o" -v f="$f" 'BEGIN { printf "%.2f", g / f }'); runs (ms): $(cut -d' ' -f1 "$work/other_starts" | tr '\n' ' ')"
    fi
    echo "    milestones after exec (medians, ms):"
    milestones floor "$work/floor_starts"
    [ -n "${OTHER:-}" ] && milestones "$OTHER" "$work/other_starts"
    milestones "$game" "$work/game_starts"
}

if [ -n "${LOAD:-}" ]; then
    command -v stress-ng >/dev/null || skip "LOAD needs stress-ng"
    stress-ng --cpu "$LOAD" --timeout 1h --quiet &
    load_pid=$!
    sleep 5  # the load average follows
    echo "(with $LOAD stress-ng processor workers beside)"
fi
echo "(a shared machine: other builds and tests run beside this; load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores)"
# PARTS=startup or PARTS=waiting runs only that half.
if [ "${PARTS:-all}" != waiting ]; then
    startup dummy
    startup no-such-driver
fi
if [ "${PARTS:-all}" != startup ]; then
    waiting dummy
    waiting no-such-driver
fi
echo "(load at the end $(cut -d' ' -f1-3 /proc/loadavg))"
