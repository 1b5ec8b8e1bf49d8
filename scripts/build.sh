#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh FOLDER [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
shift
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" > "$folder.configure.log" 2>&1 ||
  { cat "$folder.configure.log"; exit 1; }
ninja -C "$folder" -j "$jobs"
