#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, ASan+UBSan) with the "fuzz" preset
# and runs each one for SECONDS seconds (default 10) on its seed corpus.
#
#   scripts/fuzz.sh          smoke run, 10 s per harness (./test.sh runs this)
#   scripts/fuzz.sh 600      long run, 10 minutes per harness
#
# New inputs a run finds are written to build-fuzz/corpus/<name>/, never into
# the seeds under fuzz/corpus/. A crash leaves its input in build-fuzz/ and
# makes the script fail.
set -euo pipefail

seconds="${1:-10}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

cmake --preset fuzz >/dev/null
# Only the harnesses: the rest of the project is built and tested elsewhere.
targets=()
for source in fuzz/*_fuzz.cpp; do
  name="${source##*/}"
  targets+=("fuzz-${name%_fuzz.cpp}")
done
cmake --build --preset fuzz --target "${targets[@]}"

status=0
for harness in build-fuzz/fuzz/fuzz-*; do
  [ -x "$harness" ] || continue
  name="${harness##*/fuzz-}"
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  echo "== fuzz-$name: ${seconds}s"
  log="build-fuzz/fuzz-$name.log"
  rc=0
  "$harness" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crash-$name-" "$work" "${seeds[@]}" >"$log" 2>&1 || rc=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)' "$log" || true
  if [ "$rc" -ne 0 ]; then
    echo "fuzz-$name FAILED (see $log)"
    status=1
  fi
done
exit "$status"
