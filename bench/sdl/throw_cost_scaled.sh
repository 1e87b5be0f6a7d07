#!/bin/bash
# What watching a throw costs at 3840x2160 fullscreen (sharp scaling, factor
# 2160/702 = 3.08) beside the same throw at zoom 1, side by side on one Xvfb
# screen of 3840x2160: the game's processor time (user + system, all threads)
# over the 6 s after the release of a striking throw at speed 3 (level 4,
# frame 1: placed at picture pixel (220, 17), dragged from (300, 302) to
# (330, 302)), RUNS times each, alternating, and the ratio of the medians.
# Goal: fullscreen at most 3 times zoom 1. A picture of each throw in WORK.
# Usage: throw_cost_scaled.sh GAME [RUNS]
set -u
game=$1 runs=${2:-3}
work=${WORK:-$(mktemp -d)}
xvfb_pid="" game_pid="" wm_pid=""
trap '[ -n "$game_pid" ] && kill $game_pid 2>/dev/null; [ -n "$wm_pid" ] && kill $wm_pid 2>/dev/null; [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; wait 2>/dev/null' EXIT
# A display file left in a reused WORK folder would be read before Xvfb writes its own.
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work/config
wid() { xdotool search --name '^Quorvindelle/S$' 2>/dev/null | head -n1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }

# Screen point of picture pixel ($1, $2): $3 the layout, "window" (zoom 1,
# wherever the window manager put the window) or "full".
point() {
    if [ "$3" = window ]; then
        xwininfo -id "$(wid)" | awk -v x="$1" -v y="$2" '/Absolute upper-left X/ { ox = $4 } /Absolute upper-left Y/ { oy = $4 }
            END { printf "%d %d", ox + x, oy + y }'
    else
        awk -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", 935 + int((x + 0.5) * 1969 / 640), int((y + 0.5) * 2160 / 702) }'
    fi
}

# One throw in layout $1; prints the processor seconds of the 6 s after the release.
throw() {
    local layout=$1 args=() t0 t1
    [ "$layout" = full ] && args=(--fullscreen)
    "$game" "${args[@]}" >/dev/null 2>"$work/err" &
    game_pid=$!
    for _ in $(seq 100); do [ -n "$(wid)" ] && break; sleep 0.1; done
    sleep 10  # the title and the layouts; then the main menu waits
    xdotool windowactivate "$(wid)" 2>/dev/null
    xdotool key --window "$(wid)" Return  # Play: frame 1, the placement waits for a click
    sleep 2
    xdotool mousemove $(point 220 17 "$layout") mousedown 1 sleep 0.1 mouseup 1
    sleep 0.5
    xdotool mousemove $(point 300 302 "$layout") mousedown 1 sleep 0.1 mousemove $(point 315 302 "$layout") sleep 0.05 \
        mousemove $(point 330 302 "$layout") sleep 0.1 mouseup 1
    t0=$(ticks)
    (sleep 1.5; import -window root "$work/throw_$layout.png" 2>/dev/null) &
    sleep 6
    t1=$(ticks)
    wait $!
    kill "$game_pid"; wait "$game_pid" 2>/dev/null; game_pid=""
    awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", (b - a) / hz }'
}

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
sleep 1
window=() full=()
for ((i = 0; i < runs; i++)); do
    window+=("$(throw window)")
    full+=("$(throw full)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
mw=$(median "${window[@]}") mf=$(median "${full[@]}")
echo "throw at zoom 1 (windowed): ${window[*]} s of processor time, median $mw s"
echo "throw in 3840x2160 fullscreen, sharp: ${full[*]} s, median $mf s"
awk -v w="$mw" -v f="$mf" 'BEGIN { printf "fullscreen / zoom 1: %.2f (goal: at most 3)\n", f / w }'
echo "pictures in $work"
