#!/usr/bin/env bash
# The docs' pictures of play: the dodging bot plays a full game headless
# and saves a screenshot in the thick of each stage and one into each boss
# fight (mid-bosses included); they land in docs/shots/, replacing the old
# ones, so the pictures follow the art and the stage data as they change.
#
#   scripts/readme-shots.sh [SEED]     (default seed 1)
set -euo pipefail
cd "$(dirname "$0")/.."

seed="${1:-1}"
case "$seed" in
  '' | *[!0-9]*) echo "readme-shots.sh: the seed is a whole number, not \"$seed\"" >&2; exit 2 ;;
esac

cmake --preset release >/dev/null
cmake --build --preset release --target korvane-bot game_dir >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! build/tools/bot/korvane-bot --game build/game --bot dodge --seed "$seed" --shots "$work" \
  >"$work/figures.json"; then
  echo "readme-shots.sh: the bot's game failed; no pictures replaced" >&2
  exit 1
fi
for stage in 1 2 3; do
  for kind in play boss; do
    if [ ! -f "$work/stage$stage-$kind.png" ]; then
      echo "readme-shots.sh: no picture stage$stage-$kind.png (no such moment in the game?)" >&2
      exit 1
    fi
  done
done

mkdir -p docs/shots
rm -f docs/shots/*.png
for png in "$work"/*.png; do
  cp "$png" docs/shots/
  echo "docs/shots/$(basename "$png")"
done
cat "$work/figures.json"
