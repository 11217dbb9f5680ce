#!/usr/bin/env bash
# Plays every test replay in the desktop korvane-sim and in the browser
# build's korvane-sim (wasm, under node) and compares the full state after
# every frame, lists included: the two builds must play each run alike,
# frame for frame. Then the same for a bot's full game (all three stages):
# the desktop korvane-bot plays it and writes the keys it held, both
# korvane-sims play those keys from the title's Start with the bot's seed,
# and a hash of every frame's full state is compared. Needs build/ (cmake
# --preset release) and build-web/ (./web.sh). Exits 0 with a message when
# the browser build is absent and --skip-missing is given.
#   scripts/web-replays.sh [--skip-missing] [--no-bot] [REPLAY...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/web-common.sh
web_skip_missing_flag "$@"
shift "$web_skip_missing"
native=build/tools/sim/korvane-sim
wasm=build-web/tools/sim/korvane-sim.js
game=build/game
if [ ! -f "$wasm" ] || ! command -v node >/dev/null; then
  web_build_missing web-replays "$wasm" "native and wasm replays were not compared"
fi
[ -x "$native" ] || { echo "web-replays: $native is missing: cmake --build build --target korvane-sim" >&2; exit 2; }
bot_game=1
if [ "${1:-}" = "--no-bot" ]; then
  bot_game=0
  shift
fi
replays=("$@")
[ ${#replays[@]} -gt 0 ] || replays=(tests/replays/*.kvr)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
. scripts/lib/sim-compare.sh
native_sim=("$native")
other_sim=(node --no-experimental-fetch "$wasm")
other_name=wasm
status=0
compare_replays "${replays[@]}" || status=1
if [ "$bot_game" -eq 1 ]; then
  bot=build/tools/bot/korvane-bot
  [ -x "$bot" ] || { echo "web-replays: $bot is missing: cmake --build build --target korvane-bot" >&2; exit 2; }
  compare_bot_game "$bot" || status=1
fi
exit "$status"
