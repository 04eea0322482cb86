#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (the page, and runway.js, runway.wasm and
# runway.data under names that carry the build's version; see web/assemble_site.py)
# and the headless program for Node.js (build-web/runway_node.js), with Debian's emscripten.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# emcc runs its tools on Node.js; a Node.js that is not Debian's needs Debian's modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUNWAY_TESTS=OFF \
  -DRUNWAY_BENCH=OFF >/dev/null
ninja -C build-web -j"$(nproc)"
