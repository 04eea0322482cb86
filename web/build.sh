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
# The build log's sizes: the WebAssembly's code section (what the engine compiles) and what each of
# the page's files costs to download gzip-encoded.
shopt -s nullglob
for wasm in build-web/program/*.wasm build-web/*.wasm; do
  code="$(llvm-size -A "$wasm" | awk '$1 == "CODE" {print $2}')"
  echo "web/build.sh: $wasm: code $code bytes, file $(stat -c %s "$wasm") bytes"
done
# The site keeps the build before this one too: the sizes are this build's, under their plain names.
for file in build-web/program/*.wasm build-web/program/*.data build-web/program/*.js \
  build-web/site/index.html build-web/site/sw.js; do
  echo "web/build.sh: $file: $(stat -c %s "$file") bytes, gzip -6 $(gzip -6c "$file" | wc -c)"
done
