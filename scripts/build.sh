#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh FOLDER [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
shift
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
# A compiler cache, where one is installed, makes rebuilds of other folders and checkouts cheap.
launcher=()
if command -v ccache > /dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "$@" > "$folder.configure.log" 2>&1 ||
  { cat "$folder.configure.log"; exit 1; }
ninja -C "$folder" -j "$jobs"
