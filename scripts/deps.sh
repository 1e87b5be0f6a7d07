#!/bin/sh
# Installs the Debian packages of one set:
#   sh scripts/deps.sh play         what building and running the game needs
#   sh scripts/deps.sh test         play, and the tools of the tests, benchmarks, fuzzing and packaging
#   sh scripts/deps.sh web          what building the web page and its browser tests needs
#   sh scripts/deps.sh windows      what cross-building the Windows programs and their
#                                   packages, and testing them under Wine, needs
#   sh scripts/deps.sh --list SET   prints the set's packages, one a line, and installs nothing
# Without a set it installs the test set. apt-get runs only when a package is
# missing, `apt-get update` only when that install cannot find one; sudo when
# not root.
set -e

# Each set is one package a line; a '#' starts a comment. Adding a package is
# adding its line to the set that needs it.
set_play() {
    cat <<'EOF'
build-essential          # compiler, make, dpkg-dev
cmake
ninja-build
pkg-config
libsdl2-dev              # the window, input and audio (pulls libasound2-dev)
libwayland-dev           # asking a Wayland compositor for its input seat before SDL starts there
libpng-dev               # PNG frames of the headless console
xfonts-shinonome         # the console font, converted at build time
xfonts-efont-unicode     # CP932 extension rows of the font
pcf2bdf
libfluidsynth3           # the built-in synth, opened at run time
libasound2               # the ALSA sequencer, opened at run time
timgm6mb-soundfont       # General MIDI sounds for the built-in synth
file                     # the Debian package: CPack finds the binaries for dpkg-shlibdeps
EOF
}

set_test() {
    set_play
    cat <<'EOF'
git
libgtest-dev
libbenchmark-dev
libasound2-dev           # the fake sequencer library of the sound tests
xvfb                     # a private display for the real-window tests
xdotool
x11-utils                # xwininfo, xprop
x11-apps                 # xwd
x11-xserver-utils        # xmodmap: the typed text's keys bound for the whole test
x11-xkb-utils            # setxkbmap: Ctrl+Alt+keypad keys to programs, not the X server
imagemagick              # compare, convert
dbus-daemon              # a session bus for the window tests
weston                   # a Wayland compositor for the Wayland window test
openbox                  # a window manager for the fullscreen and input-method tests
ibus                     # a real input method for the name-entry test
ibus-anthy               # its Japanese engine
desktop-file-utils       # desktop-file-validate
clang                    # the fuzz targets (libFuzzer)
libclang-rt-14-dev
libsdl2-gfx-dev          # the peer raster benchmark
lintian                  # the package check
appstream                # appstreamcli validate
stress-ng                # the processor load beside scripts/stress
EOF
    set_web
    set_windows
}

# What every cross build (the web page, Windows) needs on the build machine:
# the generators and the fonts they convert are the build machine's.
set_cross() {
    cat <<'EOF'
cmake
ninja-build
pcf2bdf                  # the console font, converted at build time
xfonts-shinonome
xfonts-efont-unicode
g++                      # the build-time generators run on the build machine
EOF
}

# Node.js and npm come with the machine (the page's npm packages are installed
# by npm ci from backends/web/package-lock.json).
set_web() {
    set_cross
    cat <<'EOF'
emscripten               # the WebAssembly compiler
chromium                 # the browser of the page's tests
python3                  # http.server for ./scripts/web
timgm6mb-soundfont       # the page's General MIDI sounds
EOF
}

# Debian has no MinGW SDL2, libpng or iconv: the Windows build needs none.
set_windows() {
    set_cross
    cat <<'EOF'
g++-mingw-w64-x86-64-posix   # the cross compiler (std::thread through winpthreads)
libz-mingw-w64-dev       # zlib for MinGW: the PNG pictures
googletest               # GoogleTest's source, built with MinGW for the tests
python3                  # the icon: data/icons/*.png into one .ico
nsis                     # makensis: the installer
zip                      # the portable zip
wine                     # the tests and the installer's test run under Wine
wine64
EOF
}

known() {
    command -v "set_$1" >/dev/null 2>&1 || { echo "deps.sh: no package set '$1' (play, test, web, windows)" >&2; exit 2; }
}
packages() {
    "set_$1" | sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d'
}

if [ "$1" = "--list" ]; then
    [ $# -eq 2 ] || { echo "usage: deps.sh [SET] | deps.sh --list SET" >&2; exit 2; }
    known "$2"
    packages "$2" | awk '!seen[$0]++'
    exit 0
fi
[ $# -le 1 ] || { echo "usage: deps.sh [SET] | deps.sh --list SET" >&2; exit 2; }
set_name=${1:-test}
known "$set_name"
list=$(packages "$set_name")

missing=""
for p in $list; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run on the machine holds the lock for a while: wait for it.
apt="$SUDO apt-get -o DPkg::Lock::Timeout=600"
echo "deps.sh: installing$missing"
$apt install -y $missing || { $apt update && $apt install -y $missing; }
