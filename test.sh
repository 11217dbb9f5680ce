#!/usr/bin/env bash
# Builds everything (Release, with the game directory build/game/ that tests
# and tools use), runs the whole test suite, then the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (with a bot clearing stage
# 1), checks that both builds play that stage alike frame for frame, builds
# the browser version (./web.sh) and checks that it plays the test replays as
# the desktop build does, builds the release twice and checks its packages
# (scripts/release-test.sh), then a short smoke run of every fuzzer. Installs
# the missing Debian packages of the full set first (scripts/install-deps.sh),
# and stops where a library the tests, the benchmarks or the server need is
# missing rather than leave them out (KORVANE_REQUIRE_ALL).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh

echo "== Release build and tests"
cmake --preset release -DKORVANE_REQUIRE_ALL=ON >/dev/null
cmake --build --preset release
ctest --preset release -j2

echo "== Sanitizer build and tests"
cmake --preset asan -DKORVANE_REQUIRE_ALL=ON >/dev/null
cmake --build --preset asan
ctest --preset asan -j2

echo "== Release and sanitizer builds play the same stage, frame for frame"
scripts/soak.sh --quick

echo "== Browser build: the test replays play as in the desktop build, frame for frame"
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
  echo "== Browser build in headless Chromium"
  scripts/web-page-test.sh
fi

echo "== Release: two builds of dist/ compared, lintian, the packages installed and run"
release_start=$(date +%s)
scripts/release-test.sh
echo "release tests: $(($(date +%s) - release_start)) s"

if [ -x scripts/fuzz.sh ]; then
  echo "== Fuzzer smoke run"
  scripts/fuzz.sh "${KORVANE_FUZZ_SECONDS:-10}"
fi
echo "== All tests passed"
