#!/usr/bin/env bash
# Builds everything (Release, with the game directory build/game/ that tests
# and tools use), runs the whole test suite, then the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (with a bot clearing stage
# 1), checks that both builds play that stage alike frame for frame, builds
# the browser version (./web.sh) and checks that it plays the test replays as
# the desktop build does, does the same for the Windows version under Wine
# (scripts/win-build.sh, scripts/win-test.sh), builds the release twice and
# checks its packages (scripts/release-test.sh), then a short smoke run of every fuzzer. Installs
# the missing Debian packages of the full set first (scripts/install-deps.sh),
# and stops where a library the tests, the benchmarks or the server need is
# missing rather than leave them out (KORVANE_REQUIRE_ALL).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh

# Each part's time, printed together at the end (and at a failure) so a slow
# part shows without reading the whole log.
parts=()
part_name=""
part_start=$(date +%s)
part() {
  local now
  now=$(date +%s)
  if [ -n "$part_name" ]; then
    parts+=("$(printf '%6d s  %s' $((now - part_start)) "$part_name")")
  fi
  part_name="$1"
  part_start=$now
  [ -n "$1" ] && echo "== $1"
  return 0
}
report_parts() {
  part ""
  echo "== Time by part"
  printf '%s\n' "${parts[@]}"
}
trap report_parts EXIT

part "Release build and tests"
cmake --preset release -DKORVANE_REQUIRE_ALL=ON >/dev/null
cmake --build --preset release
ctest --preset release -j2

part "Sanitizer build and tests"
cmake --preset asan -DKORVANE_REQUIRE_ALL=ON >/dev/null
cmake --build --preset asan
ctest --preset asan -j2

part "Release and sanitizer builds play the same stage, frame for frame"
scripts/soak.sh --quick

part "Browser build: the test replays play as in the desktop build, frame for frame"
set +e
./web.sh
web_status=$?
set -e
if [ "$web_status" -eq 3 ]; then
  echo "SKIPPED: the web toolchain cannot be had here (see above); native and wasm replays not compared"
elif [ "$web_status" -ne 0 ]; then
  echo "web.sh failed (status $web_status)"
  exit 1
else
  scripts/web-replays.sh
  part "Browser build in headless Chromium"
  scripts/web-page-test.sh
fi

part "Windows libraries: cross-built from Debian's sources, or reused from the cache"
set +e
scripts/win-build.sh --libs >/dev/null
win_status=$?
set -e
if [ "$win_status" -eq 3 ]; then
  echo "SKIPPED: the Windows toolchain cannot be had here (see above); the Windows build was not built or tested"
elif [ "$win_status" -ne 0 ]; then
  echo "win-build.sh --libs failed (status $win_status)"
  exit 1
else
  part "Windows build: korvane.exe and korvane-sim.exe"
  scripts/win-build.sh
  part "Windows build under Wine: the title, a practice saved in AppData and accepted online, replays frame for frame"
  scripts/win-test.sh
fi

part "Release: two builds of dist/ compared, lintian, the packages installed and run"
scripts/release-test.sh

if [ -x scripts/fuzz.sh ]; then
  part "Fuzzer smoke run"
  scripts/fuzz.sh "${KORVANE_FUZZ_SECONDS:-10}"
fi
part ""
echo "== All tests passed"
