#!/usr/bin/env bash
# Plays every test replay in the desktop korvane-sim and in the browser
# build's korvane-sim (wasm, under node) and compares the full state after
# every frame, lists included: the two builds must play each run alike,
# frame for frame. Needs build/ (cmake --preset release) and build-web/
# (./web.sh). Exits 0 with a message when the browser build is absent and
# --skip-missing is given.
#   scripts/web-replays.sh [--skip-missing] [REPLAY...]
set -euo pipefail
cd "$(dirname "$0")/.."
skip_missing=0
if [ "${1:-}" = "--skip-missing" ]; then
  skip_missing=1
  shift
fi
native=build/tools/sim/korvane-sim
wasm=build-web/tools/sim/korvane-sim.js
game=build/game
if [ ! -f "$wasm" ] || ! command -v node >/dev/null; then
  if [ "$skip_missing" -eq 1 ]; then
    echo "SKIPPED: no browser build ($wasm; ./web.sh makes it), so native and wasm replays were not compared"
    exit 0
  fi
  echo "web-replays: $wasm is missing: run ./web.sh" >&2
  exit 2
fi
[ -x "$native" ] || { echo "web-replays: $native is missing: cmake --build build --target korvane-sim" >&2; exit 2; }
replays=("$@")
[ ${#replays[@]} -gt 0 ] || replays=(tests/replays/*.kvr)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
status=0
for replay in "${replays[@]}"; do
  name="$(basename "$replay" .kvr)"
  set +e
  "$native" --game "$game" --replay "$replay" --frames 1000000 --dump-every 1 --dump-lists \
    >"$out/$name.native" 2>"$out/$name.native.err"
  native_status=$?
  node --no-experimental-fetch "$wasm" --game "$game" --replay "$replay" --frames 1000000 \
    --dump-every 1 --dump-lists >"$out/$name.wasm" 2>"$out/$name.wasm.err"
  wasm_status=$?
  set -e
  frames=$(wc -l <"$out/$name.native")
  if [ "$native_status" -ne "$wasm_status" ]; then
    echo "FAIL $name: status $native_status natively, $wasm_status in wasm"
    tail -n 3 "$out/$name.wasm.err"
    status=1
  elif ! cmp -s "$out/$name.native" "$out/$name.wasm"; then
    first=$(cmp "$out/$name.native" "$out/$name.wasm" | awk '{print $NF}')
    echo "FAIL $name: the states part at dump line $first of $frames"
    diff <(sed -n "${first}p" "$out/$name.native" | tr ',' '\n') \
      <(sed -n "${first}p" "$out/$name.wasm" | tr ',' '\n') | head -n 10
    status=1
  else
    echo "ok   $name: $frames frames alike (status $native_status)"
  fi
done
exit "$status"
