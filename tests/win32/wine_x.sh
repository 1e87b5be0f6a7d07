# Sourced by the Windows real-window tests after tests/x_session.sh: Wine in
# a prefix of the tests' own, its server started inside the test's own X
# session. (A running wineserver keeps the display its desktop started on, so
# a test cannot share the build's prefix with another display.) The prefix is
# kept from run to run, with a home folder of its own, so that only the first
# run pays for making it; the tests that use it run one at a time.
#
#   start_wine_session PREFIX WINE     # after start_x_session; ended at exit
#   wine_run PROGRAM.exe ARG...        # a Windows program in that session
#   win_path FILE                      # FILE as the Windows side names it
#   activate WID                       # WID the active window, or status 1
#   close_with_alt_f4 WHAT SECONDS     # Alt+F4 to $wid; $app_pid must end, status 0

wine_prefix="" wine_program=""

start_wine_session() {
    wine_prefix=$1 wine_program=$2
    command -v "$wine_program" >/dev/null || skip "no Wine ($wine_program)"
    command -v wineserver >/dev/null || skip "no wineserver"
    mkdir -p "$wine_prefix" "$wine_prefix.home"
    export WINEPREFIX=$wine_prefix HOME=$wine_prefix.home WINEDEBUG=-all
    # Wine's HID bus driver wakes the machine hundreds of times a second.
    export WINEDLLOVERRIDES="winebus.sys=d"
    trap 'end_wine_session; end_test' EXIT
    wineserver -p || fail "wineserver did not start"
    "$wine_program" wineboot >"$work/wineboot.log" 2>&1 || fail "wineboot: $(tail -n 3 "$work/wineboot.log")"
    # The game keeps its settings and best 20 in the prefix's %APPDATA%: each
    # test starts as a player who has none, whatever an earlier test left.
    rm -rf "$wine_prefix"/drive_c/users/*/AppData/Roaming/Quorvindelle
}

end_wine_session() {
    end_process "$app_pid"
    app_pid=""
    [ -n "$wine_prefix" ] && WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null
    return 0
}

wine_run() { "$wine_program" "$@"; }

win_path() { WINEPREFIX=$wine_prefix winepath -w "$1" 2>/dev/null; }

# Keys go to the active window. A window that has just mapped may not be one
# openbox hands the keyboard to yet, and xdotool's --sync then gives up at
# once (no _NET_ACTIVE_WINDOW to read) without running the rest of its
# command line: ask again until the window is the active one.
activate() {
    local target=$1
    wait_for 'xdotool windowactivate --sync "$target" 2>/dev/null; [ "$(xdotool getactivewindow 2>/dev/null)" = "$target" ]' 10
}

# The registry value HKCU\Control Panel\Desktop\LogPixels: the scale Wine
# gives every monitor (96 is 100 %). Takes effect in the next session.
set_dpi() {
    wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
        fail "cannot set LogPixels to $1"
    wineserver -k
    wineserver -p || fail "wineserver did not start again"
}

# The game's window closed as a player closes it on Windows: it must end by
# itself within SECONDS, with status 0.
close_with_alt_f4() {
    local what=$1 seconds=$2 status
    activate "$wid"
    xdotool key alt+F4
    wait_for '! kill -0 "$app_pid" 2>/dev/null' "$seconds" || fail "$what: the game still runs $seconds s after Alt+F4"
    wait "$app_pid"
    status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "$what: the game ended with status $status: $(cat "$work/app.err")"
}
