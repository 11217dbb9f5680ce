#!/usr/bin/env bash
# Korvane side by side with Chromium B.S.U. (Debian's package) under one
# Xvfb: each game's menu left idle, then Korvane's busiest boss fight, each
# for the same number of seconds after its window maps. Prints the CPU share
# (utime + stime from /proc/PID/stat over the measured seconds, as a share of
# one core) and the resident memory (VmRSS at the end) of each.
#
# Usage: scripts/compare-peer.sh [--seconds N] [--build DIR]
# Installs chromium-bsu and x11-utils with apt-get when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "compare-peer.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$seconds" in
  '' | *[!0-9]* | 0) echo "compare-peer.sh: --seconds takes a whole number above 0" >&2; exit 2 ;;
esac

game=$(realpath "$build/game" 2>/dev/null || true)
korvane=$(realpath "$build/korvane" 2>/dev/null || true)
if [ ! -x "$korvane" ] || [ ! -f "$game/image.kpk" ]; then
  echo "compare-peer.sh: no korvane or game folder under $build/ (run ./run.sh or build the release preset first)" >&2
  exit 1
fi

peer=/usr/games/chromium-bsu
need=()
[ -x "$peer" ] || need+=(chromium-bsu)
command -v xwininfo >/dev/null || need+=(x11-utils)
command -v Xvfb >/dev/null || need+=(xvfb)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing ${need[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null ||
    { echo "compare-peer.sh: could not install ${need[*]}" >&2; exit 1; }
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
start_xvfb compare-peer.sh
export DISPLAY=$display SDL_AUDIODRIVER=dummy

# Waits until a window whose name holds $1 is viewable (at most 60 s).
wait_for_window() {
  for _ in $(seq 600); do
    if xwininfo -root -tree 2>/dev/null | grep -F "$1" | awk '{ print $1 }' |
      while read -r id; do xwininfo -id "$id" 2>/dev/null; done | grep -q 'IsViewable'; then
      return 0
    fi
    kill -0 "$run_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Measures the running $run_pid for $seconds; prints "CPU% RSS_MiB".
measure() {
  local hz t0 t1 w0 w1 rss
  hz=$(getconf CLK_TCK)
  t0=$(awk '{ print $14 + $15 }' "/proc/$run_pid/stat")
  w0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(awk '{ print $14 + $15 }' "/proc/$run_pid/stat")
  w1=$(date +%s.%N)
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$run_pid/status")
  awk -v a="$t0" -v b="$t1" -v s="$w0" -v e="$w1" -v hz="$hz" -v r="$rss" \
    'BEGIN { printf "%5.1f %6.1f\n", (b - a) / hz / (e - s) * 100, r / 1024 }'
}

stop() {
  kill "$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  run_pid=""
}

results=()

# Korvane's title, idle.
(cd "$game" && exec "$korvane") 2>"$work/korvane.err" &
run_pid=$!
wait_for_window '"Korvane"' || { echo "compare-peer.sh: Korvane's window never showed:" >&2; cat "$work/korvane.err" >&2; exit 1; }
results+=("Korvane, title idle|$(measure)")
stop
grep '^korvane: drawing' "$work/korvane.err" || true

# Chromium B.S.U.'s menu, idle, in a fresh home so no saved setting counts.
mkdir -p "$work/home"
HOME="$work/home" "$peer" -w -v 2 >"$work/peer.log" 2>&1 &
run_pid=$!
wait_for_window 'Chromium B.S.U' || { echo "compare-peer.sh: Chromium B.S.U.'s window never showed:" >&2; cat "$work/peer.log" >&2; exit 1; }
results+=("Chromium B.S.U., menu idle (800 x 600)|$(measure)")
stop

# Korvane's busiest fight, on the same display.
scripts/busiest-fight.sh --display "$display" --seconds "$seconds" --build "$build" >"$work/fight.txt" ||
  { cat "$work/fight.txt"; echo "compare-peer.sh: the busiest fight did not run" >&2; exit 1; }
fight_cpu=$(sed -n 's/^CPU share during the fight: \([0-9.?]*\).*/\1/p' "$work/fight.txt")
fight_rss=$(sed -n 's/^resident memory during the fight: \([0-9]*\).*/\1/p' "$work/fight.txt")
results+=("Korvane, busiest fight|$(printf '%5s %6s' "$fight_cpu" "$fight_rss")")

echo
echo "busiest fight:"
sed 's/^/  /' "$work/fight.txt"
echo
printf '%-40s %8s %12s\n' "run (${seconds} s each, Xvfb $display)" "CPU %" "resident MiB"
for line in "${results[@]}"; do
  read -r cpu rss <<<"${line#*|}"
  printf '%-40s %8s %12s\n' "${line%%|*}" "$cpu" "$rss"
done
