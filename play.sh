#!/usr/bin/env bash
# Builds the game and plays it in its window, or without a display shows a headless autoplayed
# match; arguments go to the program (see `bash play.sh --help`). `--web` serves the browser
# version instead (`bash play.sh --web --help`).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# The same packages as the tests need (one list, kept in test.sh).
bash test.sh --install-only

# `bash play.sh --web [PORT] [--lan] [--https]`: the browser version, served by nginx
# (web/serve.py) to this machine only, or with --lan to its network too; --https for a phone
# that is to install it.
if [ "${1:-}" = "--web" ]; then
  shift
  case " $* " in *" -h "* | *" --help "*) ;; *) bash web/build.sh ;; esac
  exec /usr/bin/python3 web/serve.py build-web/site "$@"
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
