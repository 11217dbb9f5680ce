#!/usr/bin/env bash
# Prints the browser build's figures, measured in headless Chromium with
# software GL (tests/web/page.mjs --figures), the page served by a
# korvane-server the script starts: seconds from navigation to the game's
# first frames (and where they went: the wasm and data in, the first frame,
# every picture ready), frames per second and the share of late frames
# (more than 1.5 frame times apart) over 10 s on the title once its pictures
# are in and over 10 s of a stage 1 practice, the same over the busiest 600
# frames of the shipped stage replays (bullets, enemies and effects on the
# field, from the desktop korvane-sim), played back in the page, and the
# page's download as served compressed. Takes about six minutes: the
# busiest stretch lies late in its replay.
#   scripts/web-figures.sh [--no-fight]
set -euo pipefail
cd "$(dirname "$0")/.."
sim=build/tools/sim/korvane-sim
[ -x "$sim" ] || { echo "web-figures: $sim is missing: cmake --build build --target korvane-sim" >&2; exit 2; }
busiest=()
if [ "${1:-}" != "--no-fight" ]; then
  best="$(for replay in tests/replays/stage[123].kvr; do
    "$sim" --game build/game --replay "$replay" --frames 1000000 --dump-every 10 2>/dev/null |
      python3 -c 'import json, sys
frames, load = [], []
for line in sys.stdin:
    d = json.loads(line)
    w = d.get("world")
    if w:
        frames.append(d["frame"])
        load.append(w["bulletCount"] + w["enemyCount"] + w["effectCount"])
best = max(((sum(load[i:i + 60]) / 60, frames[i]) for i in range(max(len(load) - 60, 1))), default=(0, 0))
print("%.1f %d %s" % (best[0], best[1], sys.argv[1]))' "$replay"
  done | sort -rn | head -n1)"
  read -r load frame file <<<"$best"
  echo "busiest stretch of the shipped replays: $file from frame $frame (on average $load bullets, enemies and effects)"
  busiest=(--busiest "$file:$frame")
fi
exec scripts/web-page-test.sh --figures "${busiest[@]}"
