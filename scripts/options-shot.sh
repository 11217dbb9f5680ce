#!/usr/bin/env bash
# The docs' pictures of the options screen and the pause overlay: the
# headless game opens the options from the title with Tab, steps down to the
# shot key and binds it to the sword's key (so a conflict shows in red), and
# pauses a stage practice; each picture is a frame the game drew, saved by
# korvane-sim, into docs/.
#
#   scripts/options-shot.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release --target korvane-sim game_dir >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/game"
for name in image.kpk sound.kpk bgm.kpk edit; do
  ln -s "$PWD/build/game/$name" "$work/game/$name"
done

# Frames count from 1; a key named on one frame is down for that frame only.
cat >"$work/options.txt" <<'SCRIPT'
100 tab
104 down
108 down
112 down
116 down
120 shot
124 sword
SCRIPT
build/tools/sim/korvane-sim --game "$work/game" --input "$work/options.txt" --frames 140 \
  --screenshot "140:$work/options.png" >/dev/null

cat >"$work/pause.txt" <<'SCRIPT'
200 pause
SCRIPT
build/tools/sim/korvane-sim --game "$work/game" --practice 1 --seed 1 --input "$work/pause.txt" \
  --frames 210 --screenshot "210:$work/pause.png" >/dev/null

mkdir -p docs
cp "$work/options.png" docs/options.png
cp "$work/pause.png" docs/pause.png
echo docs/options.png
echo docs/pause.png
