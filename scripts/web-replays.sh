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
# Every run plays in a game folder of its own that links to the data and
# starts with no rankings: a run that ends writes its score into save/, and
# the next run's title would show it.
fresh_game() {
  local dir="$out/game-$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  for item in edit image.kpk sound.kpk bgm.kpk; do
    ln -s "$(cd "$game" && pwd)/$item" "$dir/$item"
  done
  echo "$dir"
}
status=0
for replay in "${replays[@]}"; do
  name="$(basename "$replay" .kvr)"
  set +e
  "$native" --game "$(fresh_game "$name-native")" --replay "$replay" --frames 1000000 --dump-every 1 --dump-lists \
    >"$out/$name.native" 2>"$out/$name.native.err"
  native_status=$?
  node --no-experimental-fetch "$wasm" --game "$(fresh_game "$name-wasm")" --replay "$replay" --frames 1000000 \
    --dump-every 1 --dump-lists >"$out/$name.wasm" 2>"$out/$name.wasm.err"
  wasm_status=$?
  set -e
  frames=$(wc -l <"$out/$name.native")
  if [ "$native_status" -ne "$wasm_status" ]; then
    echo "FAIL $name: status $native_status natively, $wasm_status in wasm"
    tail -n 3 "$out/$name.wasm.err"
    status=1
  elif ! cmp -s "$out/$name.native" "$out/$name.wasm"; then
    first=$(cmp "$out/$name.native" "$out/$name.wasm" | awk '{print $NF}' || true)
    echo "FAIL $name: the states part at dump line $first of $frames"
    diff <(sed -n "${first}p" "$out/$name.native" | tr ',' '\n') \
      <(sed -n "${first}p" "$out/$name.wasm" | tr ',' '\n') | head -n 10
    status=1
  else
    echo "ok   $name: $frames frames alike (status $native_status)"
  fi
done

# One short hash per line: a full game's dumps with lists would fill the disk.
hash_lines() {
  python3 -c 'import sys, hashlib
for line in sys.stdin.buffer:
    sys.stdout.write(hashlib.blake2b(line, digest_size=8).hexdigest() + "\n")'
}
if [ "$bot_game" -eq 1 ]; then
  bot=build/tools/bot/korvane-bot
  [ -x "$bot" ] || { echo "web-replays: $bot is missing: cmake --build build --target korvane-bot" >&2; exit 2; }
  seed=1
  set +e
  "$bot" --game "$game" --seed "$seed" --record-keys "$out/bot.keys" >"$out/bot.json" 2>"$out/bot.err"
  bot_status=$?
  set -e
  # A bot that runs over a stage's limit still played a game worth comparing.
  if [ "$bot_status" -gt 1 ] || [ ! -s "$out/bot.keys" ]; then
    echo "FAIL bot: korvane-bot --seed $seed gave status $bot_status and no keys"
    tail -n 3 "$out/bot.err"
    exit 1
  fi
  frames=$(awk -F'[- ]' '{ if ($2 + 0 > n) n = $2 + 0; if ($1 + 0 > n) n = $1 + 0 } END { print n + 600 }' "$out/bot.keys")
  set +e
  "$native" --game "$(fresh_game bot-native)" --start --seed "$seed" --input "$out/bot.keys" --frames "$frames" \
    --dump-every 1 --dump-lists 2>"$out/bot.native.err" | hash_lines >"$out/bot.native"
  native_status=${PIPESTATUS[0]}
  node --no-experimental-fetch "$wasm" --game "$(fresh_game bot-wasm)" --start --seed "$seed" --input "$out/bot.keys" \
    --frames "$frames" --dump-every 1 --dump-lists 2>"$out/bot.wasm.err" | hash_lines >"$out/bot.wasm"
  wasm_status=${PIPESTATUS[0]}
  set -e
  lines=$(wc -l <"$out/bot.native")
  if [ "$native_status" -ne 0 ] || [ "$wasm_status" -ne 0 ]; then
    echo "FAIL bot game: status $native_status natively, $wasm_status in wasm"
    tail -n 3 "$out/bot.native.err" "$out/bot.wasm.err"
    status=1
  elif [ "$lines" -lt 1000 ]; then
    echo "FAIL bot game: only $lines frames played"
    status=1
  elif ! cmp -s "$out/bot.native" "$out/bot.wasm"; then
    first=$(cmp "$out/bot.native" "$out/bot.wasm" | awk '{print $NF}' || true)
    echo "FAIL bot game (seed $seed): the states part at frame $first of $lines" \
      "(korvane-sim --start --seed $seed --input KEYS --frames $first --dump-every 1 --dump-lists shows it)"
    status=1
  else
    echo "ok   bot game (seed $seed, $(grep -c . "$out/bot.json") stages): $lines frames alike, hashed"
  fi
fi
exit "$status"
