#!/usr/bin/env bash
# Records the replays the test suite plays back (tests/replays/stageN.kvr):
# one practice run of each stage, played headless by a scripted pilot that
# flies to mid-height as the stage starts, then fires in bursts, sweeps left
# and right and swings the sword now and then. Up and down are not touched
# again, so at the continue question the choice stays on "yes" and a run
# goes on until its stage clear (or 20000 frames). Run it again whenever the
# game's behaviour or the stage data changes on purpose:
#   scripts/record-test-replays.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
sim=$build/tools/sim/korvane-sim
out=$root/tests/replays
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Bursts of 10 frames of fire with 2 frames between them (a press every 12
# frames also answers the continue question), half a second left and right
# in turn, a sword swing every 5 seconds.
awk 'BEGIN {
  print "95-130 down"
  for (f = 1; f <= 20000; f += 12) printf "%d-%d shot\n", f, f + 9
  for (f = 1; f <= 20000; f += 60) printf "%d-%d %s\n", f, f + 29, (f % 120 == 1) ? "right" : "left"
  for (f = 200; f <= 20000; f += 300) printf "%d-%d sword\n", f, f + 5
}' > "$work/pilot.txt"

for stage in 1 2 3; do
  # The game's own game folder, but rankings and the like go elsewhere.
  cp -r "$build/game" "$work/game$stage"
  rm -rf "$work/game$stage/save"
  "$sim" --game "$work/game$stage" --practice "$stage" --seed "$stage" --input "$work/pilot.txt" \
    --frames 20000 --record "$out/stage$stage.kvr" > /dev/null
  "$sim" --game "$work/game$stage" --replay "$out/stage$stage.kvr" | tail -n 1
done
