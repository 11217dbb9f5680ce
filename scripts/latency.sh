#!/usr/bin/env bash
# The figures of input latency, start-up and memory in a window, under Xvfb
# with sound on SDL's dummy device:
#   1. event-to-present latency measured inside the game (korvane-sim
#      --latency) on the title and at the start of stage 3, with the input
#      read late (the default) and at once (--no-late-input);
#   2. the same measured from outside: xdotool presses a key and the
#      window's pixels are read back until the ship has moved
#      (scripts/outside-latency.py), against the inside figure of the same
#      scene;
#   3. start-up: medians of 7 runs headless (end of the first title frame)
#      and in a window (the first title frame presented);
#   4. the busiest shipped fight (scripts/busiest-fight.sh --seconds 60
#      --latency): latency, late frames, CPU and resident memory.
#
# Usage: scripts/latency.sh [--build DIR] [--fight-seconds N] [--no-fight]
# Installs xdotool (with libxtst6), Xvfb and python3 with apt-get when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
fight_seconds=60
fight=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --fight-seconds) fight_seconds=$2; shift 2 ;;
    --no-fight) fight=0; shift ;;
    *) echo "latency.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

sim=$(realpath "$build/tools/sim/korvane-sim" 2>/dev/null || true)
game=$(realpath "$build/game" 2>/dev/null || true)
if [ ! -x "$sim" ] || [ ! -f "$game/image.kpk" ]; then
  echo "latency.sh: no korvane-sim or game folder under $build/ (run ./run.sh or build the release preset first)" >&2
  exit 1
fi

need=()
command -v xdotool >/dev/null || need+=(xdotool)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v python3 >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing ${need[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null ||
    { echo "latency.sh: could not install ${need[*]}" >&2; exit 1; }
fi

work=$(mktemp -d)
xvfb_pid=""
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. scripts/lib/xvfb.sh
start_xvfb latency.sh
export DISPLAY=$display SDL_AUDIODRIVER=dummy

echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg) (on $(nproc) cores)"
echo

# A copy of the game whose stage 3 has no events: the ship idles on the
# night sky, where it is told apart from the stars and nothing hits it.
quiet="$work/quiet"
mkdir -p "$quiet/edit"
ln -s "$game"/*.kpk "$quiet/"
cp "$game"/edit/*.dat "$quiet/edit/"
head -1 "$game/edit/stage3_edit.dat" >"$quiet/edit/stage3_edit.dat"

# 1. Inside: korvane-sim --latency.
inside() {
  local label=$1
  shift
  local where=$game
  if [ "$1" = --quiet ]; then
    where=$quiet
    shift
  fi
  "$sim" --window --game "$where" "$@" 2>"$work/inside.err" >/dev/null ||
    { cat "$work/inside.err" >&2; echo "latency.sh: korvane-sim failed" >&2; exit 1; }
  echo "$label:"
  grep '^korvane-sim: latency' "$work/inside.err" | sed 's/^korvane-sim: /  /'
}
echo "== inside the game (korvane-sim --latency), 30 s each"
inside "title, input read late" --frames 1800 --latency "$work/title.txt"
inside "title, input read at once" --frames 1800 --latency "$work/title0.txt" --no-late-input
inside "stage 3 without enemies, input read late" --quiet --practice 3 --seed 1 --frames 1800 \
  --latency "$work/stage.txt"
inside "stage 3 without enemies, input read at once" --quiet --practice 3 --seed 1 --frames 1800 \
  --latency "$work/stage0.txt" --no-late-input
echo

# 2. Outside: xdotool and the window's pixels, on the same stage 3 start.
echo "== outside the game (xdotool under Xvfb, the window read back until the ship moved)"
ship_frame=600
ship=$("$sim" --game "$quiet" --practice 3 --seed 1 --frames "$ship_frame" --dump-at "$ship_frame" 2>/dev/null |
  sed -E 's/.*"player":\{[^}]*"x":([0-9.]+),"y":([0-9.]+).*/\1 \2/')
read -r ship_x ship_y <<<"$ship"
ship_x=${ship_x%.*}
ship_y=${ship_y%.*}
for mode in late once; do
  extra=()
  [ "$mode" = once ] && extra=(--no-late-input)
  "$sim" --window --game "$quiet" --practice 3 --seed 1 --frames 3000 \
    --frame-times "$work/outside-frames.txt" "${extra[@]}" 2>"$work/outside.err" >/dev/null &
  run_pid=$!
  while [ "$( [ -f "$work/outside-frames.txt" ] && wc -l <"$work/outside-frames.txt" || echo 0)" -le "$ship_frame" ]; do
    kill -0 "$run_pid" 2>/dev/null || { cat "$work/outside.err" >&2; exit 1; }
    sleep 0.1
  done
  window=$(xdotool search --onlyvisible --name '^Korvane$' | head -1)
  echo "stage 3 without enemies, input read $mode (ship near $ship_x,$ship_y):"
  python3 scripts/outside-latency.py --window "$window" --ship "$ship_x,$ship_y" --presses 60 \
    --out "$work/outside-$mode.txt" | sed 's/^/  /'
  kill "$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  run_pid=""
  rm -f "$work/outside-frames.txt"
done
echo

# 3. Start-up, medians of 7.
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }'; }
for _ in 1 2 3 4 5 6 7; do
  "$sim" --game "$game" --frames 1 2>&1 >/dev/null |
    sed -n 's/.*start-up to the end of the first frame \([0-9.]*\) ms.*/\1/p'
done | median >"$work/headless"
for _ in 1 2 3 4 5 6 7; do
  "$sim" --window --game "$game" --frames 2 2>&1 >/dev/null |
    sed -n 's/.*first frame presented in the window \([0-9.]*\) ms.*/\1/p'
done | median >"$work/window"
echo "== start-up, medians of 7"
echo "  headless, end of the first title frame: $(cat "$work/headless") ms"
echo "  window, first title frame presented: $(cat "$work/window") ms"
"$sim" --window --game "$game" --frames 600 2>&1 >/dev/null | grep 'resident' | sed 's/^korvane-sim: /  title, 10 s: /'
echo

# 4. The busiest shipped fight.
if [ "$fight" -eq 1 ]; then
  echo "== busiest shipped fight, ${fight_seconds} s, keys pressed at random moments"
  scripts/busiest-fight.sh --display "$display" --seconds "$fight_seconds" --build "$build" \
    --latency "$work/fight.txt" | sed 's/^/  /'
fi
echo
echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
