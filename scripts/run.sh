#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo data and starts the game in its own folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
if [ -x build/tools/korvan-data ]; then
  build/tools/korvan-data demo build/game
fi
cd build/game
exec ./korvan
