#!/usr/bin/env bash
# Builds the game (Release) and only what playing needs: the game, its
# generated pictures and sounds and its working directory build/game/; then
# starts it from there. Installs the missing Debian packages of the play set
# first (scripts/install-deps.sh --play: no test framework, browser or
# database). A later ./test.sh adds the rest and builds the other targets in
# the same build/ without starting over.
#   ./run.sh               build what changed, then play
#   ./run.sh --build-only  build, and do not start the game
set -euo pipefail
cd "$(dirname "$0")"
build_only=0
case "${1:-}" in
  "") ;;
  --build-only) build_only=1 ;;
  *) echo "run.sh: unknown option \"$1\" (--build-only)" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh --play

if [ -x build/korvane ] && [ -f build/game/image.kpk ]; then
  echo "run.sh: building what changed since the last build (seconds, usually), then starting the game"
else
  echo "run.sh: building the game and its pictures, sounds and music into build/ (the first time about MINUTES minutes on 2 cores), then starting it"
fi
cmake --preset release >/dev/null
cmake --build --preset release --target korvane game_dir
if [ "$build_only" -eq 1 ]; then
  exit 0
fi
cd build/game
exec ../korvane
