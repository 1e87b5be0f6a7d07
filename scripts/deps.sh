#!/bin/sh
# Installs the Debian packages the game, its tests and its benchmarks need.
# Runs apt-get only when a package is missing; uses sudo when not root.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config git
  libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev
  xfonts-shinonome xfonts-efont-unicode pcf2bdf
  libasound2-dev libfluidsynth-dev timgm6mb-soundfont
  xvfb xdotool x11-utils x11-apps imagemagick sox desktop-file-utils dbus-daemon
  clang libclang-rt-14-dev libsdl2-gfx-dev"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y $missing || { $SUDO apt-get update && $SUDO apt-get install -y $missing; }
