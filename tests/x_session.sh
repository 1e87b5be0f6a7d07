# Sourced by every real-window test: the prologue and clean-up they share, a
# private Xvfb display and session bus for the program under test, and waiting
# for a condition. A test is then its own steps and nothing else:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
#   begin_test "$1" xdotool xwd     # its work folder, emptied; the tools it needs
#   start_x_session                 # when it needs a display
#   "$game" ... & app_pid=$!        # ended at exit if still running
#   openbox & track $!              # so is anything else it starts
#
# fail and skip end the test (status 1, or 77 for skipped); a test that sets
# test_case has it named in their lines, and one that defines on_fail has it
# called before a failure's exit (to show a log, say).

xvfb_pid="" dbus_pid="" app_pid="" test_case=""
tracked_pids=()

fail() {
    echo "FAIL${test_case:+ ($test_case)}: $*"
    if declare -F on_fail >/dev/null; then on_fail; fi
    exit 1
}

skip() {
    echo "SKIP${test_case:+ ($test_case)}: $*"
    exit 77
}

# begin_test WORKDIR [TOOL...]: $work is WORKDIR, made empty; each TOOL must be
# on PATH; at exit the program under test ($app_pid), everything tracked and
# the X session are ended, whatever the way out.
begin_test() {
    work=$1
    shift
    rm -rf "${work:?}"
    mkdir -p "$work"
    # The game reads the player's settings file: a test's game has none of its
    # own (an empty folder) unless the test writes one, whatever the person
    # running the tests keeps in theirs.
    export XDG_CONFIG_HOME="$work/config"
    trap end_test EXIT
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh test installs it)"
    done
}

# track PID: a helper process (window manager, compositor, input method) the
# test's exit ends, the last started first.
track() { tracked_pids+=("$1"); }

end_test() {
    local i
    end_process "$app_pid"
    for ((i = ${#tracked_pids[@]} - 1; i >= 0; i--)); do
        end_process "${tracked_pids[i]}"
    done
    cleanup_x_session
    wait 2>/dev/null
}

# Waits up to $2 seconds (tenths allowed) for the command $1 to succeed.
wait_for() {
    local cond=$1 tenths i
    tenths=$(awk "BEGIN { print int($2 * 10) }")
    for ((i = 0; i < tenths; i++)); do
        eval "$cond" && return 0
        sleep 0.1
    done
    eval "$cond"
}

# Xvfb on a free display of its own, SDL told to use it; $1 the screen size
# (default 1024x768). -noreset: by default
# the server resets when its last client leaves, and a client that connects
# during the reset is refused. The waits below poll with short-lived clients
# (xdotool), so a program that starts slowly (under load, through unshare)
# would otherwise now and then find no display.
start_x_session() {
    command -v Xvfb >/dev/null || skip "no Xvfb"
    # The shell opens the redirection below in the background child, so it
    # may truncate the file after the wait has begun. A file left by this
    # test's previous session would then give its display number (a display
    # gone, or by now another test's), or none: it goes first.
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for 'grep -qx "[0-9][0-9]*" "$work/display" 2>/dev/null' 10 || skip "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")" SDL_VIDEODRIVER=x11
    unset WAYLAND_DISPLAY
    start_session_bus
}

# start_openbox: openbox on the display, tracked, as $wm_pid; returns once it
# handles requests. Its mark on the root window is there before it is: until
# it enters its event loop, an event it reads along with its start-up replies
# (a window's map request) waits in its queue until another event wakes it,
# and a window mapped then stays unmapped (the game waiting for it to show).
# So it is asked to switch desktops, again until it has done so, and back.
start_openbox() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    track "$wm_pid"
    wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' 20 ||
        fail "openbox did not start on $DISPLAY: $(tail -3 "$work/openbox.log")"
    local want
    for want in 1 0; do
        wait_for 'xdotool set_desktop $want 2>/dev/null; xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | grep -qx ".* = $want"' 10 ||
            fail "openbox on $DISPLAY does not switch to desktop $want: $(tail -3 "$work/openbox.log")"
    done
}

# A desktop session always has a session bus; without one, libdbus (which SDL
# uses for input methods) tries to start one through X11 and leaks a buffer
# when that fails. Give the program under test a bus of its own, as a desktop
# would.
start_session_bus() {
    command -v dbus-daemon >/dev/null || return 0
    local out
    out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null) || return 0
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    dbus_pid=$(sed -n 2p <<<"$out")
    export DBUS_SESSION_BUS_ADDRESS
}

# Ends process $1 (a PID; nothing when empty): asked first, then killed if it
# is still there after 3 s, so that a hung program cannot keep a failed test
# (and the display it holds) alive.
end_process() {
    local pid=$1 i
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 30; i++)); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
}

cleanup_x_session() {
    end_process "$xvfb_pid"
    end_process "$dbus_pid"
    xvfb_pid="" dbus_pid=""
}

# xdotool types a character the keymap lacks by binding it to a spare keycode
# for that one press and unbinding it right after; a program that looks the
# press up late (as under load) finds the key unbound and loses the character.
# bind_keys TEXT binds each character of TEXT beyond ASCII to a spare keycode
# of its own for the rest of the session (the highest first, leaving xdotool's
# own spare, the lowest, alone), so that xdotool types it as an ordinary key.
# Call it before the program under test starts.
bind_keys() {
    command -v xmodmap >/dev/null || fail "xmodmap is not installed (scripts/deps.sh installs it)"
    local -a spare args=()
    local -A bound=()
    local word cp
    spare=($(xmodmap -pke | awk 'NF == 3 { print $2 }' | sort -rn))
    for word in $(printf '%s' "$1" | iconv -f UTF-8 -t UTF-32BE | od -An -v -tx4 --endian=big); do
        cp=$((16#$word))
        ((cp > 0x7e)) && [ -z "${bound[$cp]:-}" ] || continue
        ((${#args[@]} / 2 < ${#spare[@]} - 1)) || fail "no spare keycode left for U+$word"
        args+=(-e "keycode ${spare[${#args[@]} / 2]} = $(printf 'U%04X' "$cp")")
        bound[$cp]=1
    done
    ((${#args[@]} == 0)) || xmodmap "${args[@]}" || fail "xmodmap could not bind the keys of '$1'"
}

window_id() { xdotool search --name '^Quorvindelle/S$' 2>/dev/null | head -n1; }

# start_app COMMAND...: the program under test, its output in $work/app.out and
# $work/app.err, as $app_pid; returns once its window is there, as $wid.
start_app() {
    "$@" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    wait_for '[ -n "$(window_id)" ]' 10 || fail "no window named Quorvindelle/S: $(cat "$work/app.err")"
    wid=$(window_id)
}

# placement_pictures HEADLESS [X Y]: the headless runner's pictures of the
# main menu, the placement of frame 1 and the ball placed by a click at
# picture pixel (X, Y), by default (290, 17) (the runner counts y from the
# bottom: 702 - Y), as menu_want.png, placement_want.png and placed_want.png
# in $work.
placement_pictures() {
    cat >"$work/placement.script" <<SCRIPT
idle
shot menu_want.png
Enter
wait 1
idle
shot placement_want.png
click ${2:-290} $((702 - ${3:-17}))
wait 1
idle
shot placed_want.png
SCRIPT
    (cd "$work" && "$1" placement.script >headless.log 2>&1) || fail "headless run: $(cat "$work/headless.log")"
}

# close_game [WHAT]: ends the game in window $wid with a close request
# ($xclose) and checks it ends with status 0 within 5 s; WHAT (default
# $test_case) names it in a failure.
close_game() {
    local what=${1:-$test_case} status
    "$xclose" "$wid" || fail "cannot send the close request"
    wait_for '! kill -0 "$app_pid" 2>/dev/null' 5 || fail "$what: the game still runs after a close request"
    wait "$app_pid"
    status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "$what: the game ended with status $status: $(cat "$work/app.err")"
}

# picture: a checksum of the window $wid as the X server has it.
picture() { xwd -id "$wid" -silent 2>/dev/null | md5sum; }

# settle MS: waits until the picture has stayed the same for MS ms: the program waits
# for input. After a throw the wait is longer than any still moment of the
# strike show (its pauses, and the idle-looking palette reset at its end): a
# placement that came during the show would be taken by it.
settle() {
    local still=$1 last now since
    last=$(picture) since=$(date +%s%N)
    for ((i = 0; i < 300; i++)); do
        sleep 0.05
        now=$(picture)
        if [ "$now" != "$last" ]; then
            last=$now since=$(date +%s%N)
        elif (($(date +%s%N) - since > still * 1000000)); then
            return 0
        fi
    done
    fail "the picture never settled"
}

# keys KEY...: each key once the picture has settled for 300 ms.
keys() {
    for k in "$@"; do
        settle 300
        xdotool key "$k"
    done
}
