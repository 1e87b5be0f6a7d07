#!/bin/sh
# Makes the README's pictures again: ./docs/screens/make.sh [BUILD_DIR]
# The title, the menu and the strike come from a session on the headless
# runner; the throw in flight is step 650 of the striking throw, from the
# throw tool. Both run on a virtual clock: the pictures are the same on every
# machine.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cd "$here"
"$build/tools/headless/quorvindelle-headless" screens.script
"$build/tools/throw/quorvindelle-throw" --place 290 685 --press 300 400 --release 300 400 \
    --shot-step 650 in_flight.png > /dev/null
echo "wrote title.png menu.png in_flight.png strike.png in $here"
