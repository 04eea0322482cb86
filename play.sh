#!/usr/bin/env bash
# Builds the game and plays it in its window, or without a display shows a headless autoplayed
# match; arguments go to the program (see `bash play.sh --help`). `--web` serves the browser
# version instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# The same packages as the tests need (one list, kept in test.sh).
bash test.sh --install-only

# `bash play.sh --web [PORT]`: the browser version, served to this machine and its network.
if [ "${1:-}" = "--web" ]; then
  port="${2:-8080}"
  bash web/build.sh
  echo "Runway in the browser: http://127.0.0.1:${port}/ (from a phone on the same network:" \
    "http://$(hostname -I 2>/dev/null | awk '{print $1}'):${port}/)"
  exec /usr/bin/python3 -m http.server "$port" --bind 0.0.0.0 --directory build-web/site
fi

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
