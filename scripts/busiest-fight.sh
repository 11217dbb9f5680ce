#!/usr/bin/env bash
# Plays the heaviest boss fight of the shipped stages in a real window (under
# Xvfb, sound on SDL's dummy device) with the dodging bot's keys, and
# prints how the frames kept their 1/60 s slots, the CPU share and the
# resident memory of the fight.
#
# Usage: scripts/busiest-fight.sh [--seconds N] [--display :N] [--build DIR]
#   --seconds N   length of the measured fight (default 20)
#   --display :N  an X display already running (else an Xvfb is started)
#   --build DIR   the build folder (default build/, built by ./run.sh)
#   --latency F   also press keys at random moments within frames and write
#                 each one's event-to-present latency to F (korvane-sim
#                 --latency); the summary lines are printed at the end
#   --dense K     play a denser copy of the stages instead: every bullet row
#                 fires K times as many bullets (a volley stays within 100)
#                 twice as often and does no damage, and the ship just holds
#                 its shot; the mid-boss fights (the first 9000 frames) then
#                 keep the bullet pool near full
#
# The fight is found, not assumed: the dodging bot plays stages 3 and 2
# headless, a replay of its keys finds when each boss arrives and how many
# bullets its fight keeps in the air, and the stage with more bullets is
# played from its start in the window with the same keys; only the frames
# from the boss's arrival on are measured.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
display=""
build=build
dense=0
latency=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --dense) dense=$2; shift 2 ;;
    --latency) latency=$(realpath -m "$2"); shift 2 ;;
    *) echo "busiest-fight.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$seconds" in
  '' | *[!0-9]* | 0) echo "busiest-fight.sh: --seconds takes a whole number above 0" >&2; exit 2 ;;
esac
case "$dense" in
  '' | *[!0-9]*) echo "busiest-fight.sh: --dense takes a whole number" >&2; exit 2 ;;
esac

sim=$(realpath "$build/tools/sim/korvane-sim" 2>/dev/null || true)
bot=$(realpath "$build/tools/bot/korvane-bot" 2>/dev/null || true)
game=$(realpath "$build/game" 2>/dev/null || true)
if [ ! -x "$sim" ] || [ ! -x "$bot" ] || [ ! -f "$game/image.kpk" ]; then
  echo "busiest-fight.sh: no korvane-sim, korvane-bot or game folder under $build/ (run ./run.sh or build the release preset first)" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=""
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "$display" ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "busiest-fight.sh: Xvfb is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  . scripts/lib/xvfb.sh
  start_xvfb busiest-fight.sh
fi

# The dodging bot plays each candidate stage headless and its keys are kept:
# replayed through korvane-sim with the same seed, they give the same run,
# so the window run meets the boss with the same bullets in the air.
scan_frames=30000
if [ "$dense" -gt 0 ]; then
  # A game folder of its own: the shipped archives, edit files copied, and
  # the bullet rows (id,kind,interval,count,...,damage in column 11) made
  # denser and harmless. The ship holding its shot takes long over a boss,
  # so only the mid-boss fights are played, or the window run would first
  # sit through minutes of the stage.
  mkdir -p "$work/game/edit"
  ln -s "$game"/*.kpk "$work/game/"
  cp "$game"/edit/*.dat "$work/game/edit/"
  awk -F, -v OFS=, -v k="$dense" '
    $1 ~ /^[0-9]+$/ && NF >= 11 {
      n = $4 * k; $4 = n > 100 ? 100 : n
      $3 = int($3 / 2); if ($3 < 1) $3 = 1
      $11 = 0
    }
    { print }' "$game/edit/bullet_edit.dat" >"$work/game/edit/bullet_edit.dat"
  game="$work/game"
  scan_frames=9000
fi
best_stage=0
best_start=0
best_bullets=-1
for stage in 3 2; do
  if [ "$dense" -gt 0 ]; then
    printf '1-1000000 shot\n' >"$work/keys$stage.txt"
  else
    "$bot" --game "$game" --bot dodge --practice "$stage" --seed 7 \
      --record-keys "$work/keys$stage.txt" >/dev/null 2>"$work/bot$stage.err" || true
  fi
  # Headless: of the stretches of the measured length in which a boss is
  # alive, the one with the most bullets in the air (mid-bosses count too).
  "$sim" --game "$game" --practice "$stage" --seed 7 --frames "$scan_frames" \
    --input "$work/keys$stage.txt" --dump-every 30 2>/dev/null >"$work/scan$stage.json" || true
  read -r start mean peak < <(
    sed -E 's/.*"frame":([0-9]+).*"bossActive":([0-9]+).*"bulletCount":([0-9]+).*/\1 \2 \3/' \
      "$work/scan$stage.json" |
      awk -v span="$((seconds * 60))" -v last="$scan_frames" '
        $2 == 1 { f[n] = $1; b[n] = $3; n++ }
        END {
          best = -1
          # Only stretches the scan saw whole.
          for (i = 0; i < n && f[i] + span <= last; i++) {
            sum = 0; k = 0; p = 0
            for (j = i; j < n && f[j] < f[i] + span; j++) { sum += b[j]; k++; if (b[j] > p) p = b[j] }
            if (sum / k > best) { best = sum / k; s = f[i]; peak = p }
          }
          if (best >= 0) printf "%d %.1f %d\n", s, best, peak; else print "0 -1 0"
        }')
  echo "stage $stage: busiest boss fight from frame $start, bullets: mean $mean, most $peak"
  if [ "$start" -gt 0 ] && awk -v a="$mean" -v b="$best_bullets" 'BEGIN { exit !(a > b) }'; then
    best_stage=$stage
    best_start=$start
    best_bullets=$mean
  fi
done
if [ "$best_stage" -eq 0 ]; then
  echo "busiest-fight.sh: the bot met no boss in stages 3 and 2" >&2
  exit 1
fi
cp "$work/keys$best_stage.txt" "$work/fire.txt"

fight_frames=$((seconds * 60))
total=$((best_start + fight_frames))
echo "playing stage $best_stage in a window on $display: frames $best_start to $total measured"
times="$work/frames.txt"
latency_args=()
[ -n "$latency" ] && latency_args=(--latency "$latency")
DISPLAY=$display SDL_AUDIODRIVER=dummy "$sim" --window --game "$game" --practice "$best_stage" \
  --seed 7 --frames "$total" --input "$work/fire.txt" --frame-times "$times" \
  --late-frames "$work/late.txt" "${latency_args[@]}" \
  2>"$work/sim.err" &
sim_pid=$!

frames_written() { [ -f "$times" ] && wc -l <"$times" || echo 0; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$sim_pid/stat"; }
while [ "$(frames_written)" -le "$best_start" ]; do
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
t0=$(cpu_ticks 2>/dev/null || echo 0)
w0=$(date +%s.%N)
t1=$t0
w1=$w0
rss=0
while [ "$(frames_written)" -lt "$total" ]; do
  kill -0 "$sim_pid" 2>/dev/null || break
  # A process that has just ended has no VmRSS line and its last CPU
  # figures: keep the previous sample then.
  now_rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$sim_pid/status" 2>/dev/null || true)
  if [ -n "$now_rss" ]; then
    rss=$now_rss
    t1=$(cpu_ticks 2>/dev/null || echo "$t0")
    w1=$(date +%s.%N)
  fi
  sleep 0.2
done
set +e
wait "$sim_pid"
status=$?
set -e
sim_pid=""
if [ "$status" -ne 0 ]; then
  echo "busiest-fight.sh: korvane-sim failed (status $status):" >&2
  cat "$work/sim.err" >&2
  exit 1
fi
grep '^korvane: drawing' "$work/sim.err" || true

hz=$(getconf CLK_TCK)
awk -v from="$best_start" '!/^#/ && $1 > from { print $2, $3 }' "$times" >"$work/fight.txt"
count=$(wc -l <"$work/fight.txt")
p999() { sort -g | awk -v n="$count" '{ v[NR] = $1 } END { i = int(n * 0.999 + 0.999); if (i < 1) i = 1; printf "%.2f", v[i] }'; }
work_p999=$(cut -d' ' -f1 "$work/fight.txt" | p999)
work_median=$(cut -d' ' -f1 "$work/fight.txt" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }')
interval_p999=$(cut -d' ' -f2 "$work/fight.txt" | p999)
# Late: presented after its slot, as the game counts it (a frame whose
# input was read late has less than the whole slot for its work).
late_work=$(awk '$1 > 1000 / 60 { n++ } END { print n + 0 }' "$work/fight.txt")
late=$(awk -v from="$best_start" '$1 > from { n++ } END { print n + 0 }' "$work/late.txt")
hitches=$(awk '$2 > 1000 / 60 + 1 { n++ } END { print n + 0 }' "$work/fight.txt")
cpu=$(awk -v a="$t0" -v b="$t1" -v s="$w0" -v e="$w1" -v hz="$hz" \
  'BEGIN { if (e > s) printf "%.1f", (b - a) / hz / (e - s) * 100; else print "?" }')
echo "frames measured: $count"
echo "frame work 99.9th percentile: $work_p999 ms (slot 16.67 ms); median $work_median ms"
echo "late frames (presented after their slot): $late; work beyond the slot: $late_work"
echo "frame interval 99.9th percentile: $interval_p999 ms; intervals beyond 17.67 ms: $hitches"
echo "CPU share during the fight: $cpu % of one core"
echo "resident memory during the fight: $((rss / 1024)) MiB"
if [ -n "$latency" ]; then
  grep '^korvane-sim: latency' "$work/sim.err" || true
fi
