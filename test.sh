#!/usr/bin/env bash
# Builds everything and runs the tests; installs missing build packages first (Debian 12).
# `bash test.sh --install-only` stops after the packages.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# clang, libclang-rt-14-dev and llvm (its symbolizer) build and run the fuzz targets of .ci/fuzz and
# CI's clang build of the tests; clang-format checks the layout of the C++ files (a ctest);
# vorbis-tools encodes the sounds (tools/gen_audio.py); nginx and openssl serve the browser
# version (web/serve.py); iproute2's ss checks how.
packages=(cmake ninja-build g++ pkg-config libglm-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  libstb-dev libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libharfbuzz-dev libfribidi-dev
  fonts-dejavu-core fonts-wqy-microhei fonts-kacst-one fonts-lohit-deva fonts-tlwg-garuda-ttf
  python3 xvfb xdotool emscripten python3-fonttools chromium chromium-driver python3-selenium
  vorbis-tools
  clang libclang-rt-14-dev llvm clang-format nginx openssl iproute2)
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
if [ "${1:-}" = "--install-only" ]; then exit 0; fi

werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
# The browser build first: its page and its WebAssembly headless program are tested by ctest.
bash web/build.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUNWAY_WERROR="$werror" \
  -DRUNWAY_WEB_DIR="$PWD/build-web"
ninja -C build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
