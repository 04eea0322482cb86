#!/usr/bin/env bash
# Builds the game and plays it; arguments go to the program (see `bash play.sh --help`).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

packages=(cmake ninja-build g++ pkg-config libglm-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  libstb-dev libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends \
    "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build -j"$(nproc)" runway

# Without arguments: one match played by the built-in player, with its transcript.
if (($# == 0)); then set -- --headless --autoplay --matches 1; fi
exec build/runway "$@"
