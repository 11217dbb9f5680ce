#!/usr/bin/env bash
# Builds the game (Release) and only what playing needs: the game, its
# generated pictures and sounds, its working directory build/game/ and the
# icons `cmake --install build` puts in place; then starts it from there. Installs the missing Debian packages of the play set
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

after="then starting it"
if [ "$build_only" -eq 1 ]; then
  after="not starting it (--build-only)"
fi
if [ -x build/korvane ] && [ -f build/game/image.kpk ]; then
  echo "run.sh: building what changed since the last build (seconds, usually), $after"
else
  echo "run.sh: building the game and its pictures, sounds and music into build/ (the first time: about 3.5 minutes on 2 cores), $after"
fi
cmake --preset release >/dev/null
cmake --build --preset release --target korvane game_dir korvane_icons
if [ "$build_only" -eq 1 ]; then
  exit 0
fi
cd build/game
exec ../korvane
