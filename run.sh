#!/usr/bin/env bash
# Builds the game (Release), lays out its working directory build/game/ and
# starts it from there. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
cd build/game
exec ../korvane
