#!/usr/bin/env bash
# Two builds of korvane-sim and korvane-bot must say the same: for a change to
# their plumbing (the option parser, the JSON writer) that is meant to change
# nothing. Each command runs with the old and the new programs; standard
# output and the exit status must match byte for byte, and standard error
# too, less its timing lines (figures in ms and frames/s).
#
#   scripts/compare-tool-output.sh OLD_BIN_DIR NEW_BIN_DIR [GAME_DIR]
#
# A BIN_DIR holds korvane-sim and korvane-bot (for the old ones, copy them out
# of build/tools/*/ before rebuilding). GAME_DIR defaults to build/game.
# Prints one line per command and exits with 1 when any differs.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: scripts/compare-tool-output.sh OLD_BIN_DIR NEW_BIN_DIR [GAME_DIR]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
game=$(realpath "${3:-build/game}")
replay=$(realpath tests/replays/stage1.kvr)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir folder

# name|tool|arguments
commands=(
  "sim-dump|sim|--game $game --practice 1 --seed 3 --frames 900 --dump-every 100 --dump-lists"
  "sim-assets|sim|--game $game --list-assets"
  "sim-replay|sim|--game $game --replay $replay --dump-run-end"
  "sim-help|sim|--help"
  "bot-help|bot|--help"
  "bot-dodge|bot|--game $game --practice 1 --seed 1 --bot dodge --frames 4000 --hash hash.txt"
  "bot-plain|bot|--game $game --practice 2 --seed 3 --bot plain --frames 4000 --record-keys keys.txt"
  "sim-no-value|sim|--frames"
  "sim-junk|sim|--frames 1x"
  "sim-overflow|sim|--frames 99999999999999999999999"
  "sim-frame-0|sim|--dump-at 0"
  "sim-unknown|sim|--bogus"
  "sim-two-starts|sim|--start --practice 2"
  "sim-no-folder|sim|--screenshot 2:no-such-folder/a.png"
  "sim-a-folder|sim|--frame-times folder"
  "sim-seed|sim|--seed 4294967296"
  "bot-no-value|bot|--seed"
  "bot-junk|bot|--seed 1x"
  "bot-seed|bot|--seed -1"
  "bot-kind|bot|--bot sideways"
  "bot-stage|bot|--practice 4"
  "bot-frames|bot|--frames 0"
  "bot-shots|bot|--shots no-such-folder"
  "bot-hash|bot|--hash no-such-folder/h.txt"
  "bot-unknown|bot|--sideways"
)

differ=0
for entry in "${commands[@]}"; do
  IFS='|' read -r name tool args <<<"$entry"
  for side in old new; do
    dir=${!side}
    rm -f hash.txt keys.txt
    # shellcheck disable=SC2086
    set +e
    "$dir/korvane-$tool" $args >"$side.out" 2>"$side.err"
    echo $? >"$side.status"
    set -e
    for file in hash.txt keys.txt; do
      if [ -f "$file" ]; then cat "$file" >>"$side.out"; fi
    done
    grep -v -e ' ms' -e 'frames/s' -e 'MiB' "$side.err" >"$side.said" || true
  done
  verdict=same
  for part in out status said; do
    if ! cmp -s "old.$part" "new.$part"; then
      verdict="differs ($part)"
      differ=1
    fi
  done
  echo "$name: $verdict, status $(cat new.status), $(wc -c <new.out) bytes out"
done
exit $differ
