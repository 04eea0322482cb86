#!/usr/bin/env bash
# Builds the game and plays it in its window, or without a display shows a headless autoplayed
# match; arguments go to the program (see `bash play.sh --help`).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# The same packages as the tests need (one list, kept in test.sh).
bash test.sh --install-only

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build -j"$(nproc)" runway

# The window where SDL has a display; otherwise (an offscreen driver only, or none) a headless
# autoplayed match with its transcript.
driver="$(build/runway --display-check 2>/dev/null || true)"
if [ -n "$driver" ] && [ "$driver" != "offscreen" ]; then
  exec build/runway "$@"
fi
echo "no display; playing one autoplayed match headless" >&2
exec build/runway --headless --autoplay --matches 1 "$@"
