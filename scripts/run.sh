#!/usr/bin/env bash
# Installs what is missing, builds (the build also writes the demo data into build/game) and
# starts the game in its own folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
cd build/game
exec ./korvan
