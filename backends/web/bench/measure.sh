#!/bin/sh
# The web page's figures: the step timing as WebAssembly under node against
# the desktop build, then the page in headless Chromium (backends/web/bench/measure.mjs).
# Run after ./scripts/web --build and a desktop build in build/.
set -e
cd "$(dirname "$0")/../.."
native=build/bench/steps/step_timing
wasm=build-web/backends/web/step_timing.js
[ -x "$native" ] || cmake --build build --target step_timing >/dev/null
echo "-- step timing (best of 5 rounds)"
echo "native:"; "$native"
echo "wasm (node):"; node "$wasm"
echo "-- the page in headless Chromium"
NODE_PATH=backends/web/node_modules node backends/web/bench/measure.mjs build-web/dist "${1:-10}"
