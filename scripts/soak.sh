#!/usr/bin/env bash
# The long soak: both bots play the whole game (all three stages, from the
# title) for several seeds under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Release build plays the same games; every stage must clear within
# its limit, the sanitizers must report nothing (errors or leaks), and the two
# builds must give the same hash of every frame's state.
#
#   scripts/soak.sh                  seeds 1 2 3 4, both bots, full games
#   scripts/soak.sh --seeds "5 6"    other seeds
#   scripts/soak.sh --quick          stage 1 only, seed 1, the dodging bot
#                                    (what ./test.sh runs)
#
# Builds the release and asan presets first (nothing to do when they are up
# to date). Per-stage figures go to standard output; logs and hashes stay in
# build-asan/soak/.
set -euo pipefail
cd "$(dirname "$0")/.."

seeds="1 2 3 4"
bots="plain dodge"
entry=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds)
      [ $# -ge 2 ] || { echo "soak.sh: --seeds needs a list" >&2; exit 2; }
      seeds="$2"
      shift 2
      ;;
    --quick)
      seeds="1"
      bots="dodge"
      entry=(--practice 1)
      shift
      ;;
    -h | --help)
      sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "soak.sh: unknown option $1 (see scripts/soak.sh --help)" >&2
      exit 2
      ;;
  esac
done
for seed in $seeds; do
  case "$seed" in
    '' | *[!0-9]*) echo "soak.sh: seeds are whole numbers, not \"$seed\"" >&2; exit 2 ;;
  esac
done
[ -n "$seeds" ] || { echo "soak.sh: no seeds given" >&2; exit 2; }

start=$(date +%s)
echo "== Building the release and asan presets" >&2
cmake --preset release >/dev/null
cmake --build --preset release --target korvane-bot game_dir >/dev/null
cmake --preset asan >/dev/null
cmake --build --preset asan --target korvane-bot >/dev/null

release_bot=build/tools/bot/korvane-bot
asan_bot=build-asan/tools/bot/korvane-bot
game=build/game
out=build-asan/soak
rm -rf "$out"
mkdir -p "$out"

# Every finding is fatal and reported with a stack; leaks are checked at exit.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

failures=0
runs=0
for seed in $seeds; do
  for bot in $bots; do
    name="$bot-seed$seed"
    runs=$((runs + 1))
    t0=$(date +%s)
    release_ok=1
    asan_ok=1
    "$release_bot" --game "$game" --bot "$bot" --seed "$seed" "${entry[@]}" \
      --hash "$out/$name.release.hash" >"$out/$name.release.json" 2>"$out/$name.release.log" ||
      release_ok=0
    "$asan_bot" --game "$game" --bot "$bot" --seed "$seed" "${entry[@]}" \
      --hash "$out/$name.asan.hash" >"$out/$name.asan.json" 2>"$out/$name.asan.log" || asan_ok=0
    t1=$(date +%s)

    errors=$(grep -c -E "ERROR: AddressSanitizer|runtime error:" "$out/$name.asan.log" || true)
    leaks=$(grep -c -E "ERROR: LeakSanitizer" "$out/$name.asan.log" || true)
    verdict="ok"
    if [ "$release_ok" -ne 1 ]; then
      verdict="release run failed: $(tail -n 1 "$out/$name.release.log")"
    elif [ "$asan_ok" -ne 1 ] || [ "$errors" -ne 0 ] || [ "$leaks" -ne 0 ]; then
      verdict="sanitizer run failed ($errors errors, $leaks leak reports): see $out/$name.asan.log"
    elif ! cmp -s "$out/$name.release.hash" "$out/$name.asan.hash"; then
      first=$(cmp "$out/$name.release.hash" "$out/$name.asan.hash" 2>&1 | sed -n 's/.*line \([0-9]*\).*/\1/p')
      verdict="release and sanitizer builds differ from frame ${first:-?} on"
    fi
    frames=$(wc -l <"$out/$name.asan.hash")
    echo "== $name: $frames frames, $((t1 - t0)) s, sanitizer errors $errors, leaks $leaks: $verdict" >&2
    cat "$out/$name.asan.json"
    if [ "$verdict" != "ok" ]; then
      failures=$((failures + 1))
    fi
  done
done

# Continues per stage and seed, bot by bot: the dodging bot's row is each
# stage's difficulty figure.
echo "== Continues (hits) per stage, by seed" >&2
for bot in $bots; do
  for stage in 1 2 3; do
    line=""
    for seed in $seeds; do
      figures=$(grep -h "\"stage\":$stage," "$out/$bot-seed$seed.asan.json" 2>/dev/null || true)
      continues=$(printf '%s' "$figures" | sed -n 's/.*"continues":\([0-9]*\).*/\1/p')
      hits=$(printf '%s' "$figures" | sed -n 's/.*"hits":\([0-9]*\).*/\1/p')
      [ -n "$continues" ] && line="$line ${continues}(${hits})"
    done
    [ -n "$line" ] && echo "   $bot stage $stage:$line" >&2
  done
done

echo "== Soak: $runs runs, $failures failed, wall time $(($(date +%s) - start)) s" >&2
[ "$failures" -eq 0 ]
