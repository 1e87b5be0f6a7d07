#!/bin/sh
# The web page's figures: the step timing as WebAssembly under node against
# the desktop build, then the page in headless Chromium (backends/web/bench/measure.mjs).
# Run after ./scripts/web --build and a desktop build in build/.
#
#   backends/web/bench/measure.sh [SECONDS [DIST...]]
#
# DIST: the page's folders (from the top of the tree) to measure side by side in one run (by default
# build-web/dist), a build from before a change among them, say.
set -e
cd "$(dirname "$0")/../../.."
native=build/bench/steps/step_timing
wasm=build-web/backends/web/step_timing.js
[ -x "$native" ] || cmake --build build --target step_timing >/dev/null
echo "-- step timing (best of 5 rounds)"
echo "native:"; "$native"
echo "wasm (node):"; node "$wasm"
echo "-- the page in headless Chromium"
seconds=${1:-10}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- build-web/dist
NODE_PATH=backends/web/node_modules node backends/web/bench/measure.mjs "$seconds" "$@"
