#!/usr/bin/env bash
# Builds the game and plays it in its window, or without a display shows a headless autoplayed
# match; arguments go to the program (see `bash play.sh --help`).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

packages=(cmake ninja-build g++ pkg-config libglm-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  libstb-dev libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri fonts-dejavu-core fonts-wqy-microhei)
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

# The window where SDL has a display; otherwise (an offscreen driver only, or none) a headless
# autoplayed match with its transcript.
driver="$(build/runway --display-check 2>/dev/null || true)"
if [ -n "$driver" ] && [ "$driver" != "offscreen" ]; then
  exec build/runway "$@"
fi
echo "no display; playing one autoplayed match headless" >&2
exec build/runway --headless --autoplay --matches 1 "$@"
