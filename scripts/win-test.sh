#!/usr/bin/env bash
# Checks the Windows build (scripts/win-build.sh makes build-win/) under
# Debian's wine64, against the desktop build in build/:
#   1. scripts/win-window-test.py: in a private Xvfb with a private Wine
#      prefix, the title draws as the desktop build draws it, keys start a
#      stage 1 practice whose replay lands in the Wine user's AppData, and a
#      korvane-server on 127.0.0.1 accepts that run from korvane.exe --submit;
#   2. every test replay and a bot's full game give the same state after
#      every frame in korvane-sim.exe as in the desktop korvane-sim.
#   scripts/win-test.sh [--skip-missing] [--no-bot]
# With --skip-missing a missing Windows build or Wine is reported as skipped
# (exit 0) instead of an error (exit 2).
set -euo pipefail
cd "$(dirname "$0")/.."
skip_missing=0
bot_game=1
for arg in "$@"; do
  case "$arg" in
    --skip-missing) skip_missing=1 ;;
    --no-bot) bot_game=0 ;;
    *) echo "win-test: unknown option $arg (--skip-missing, --no-bot)" >&2; exit 2 ;;
  esac
done
exe=build-win/korvane.exe
sim_exe=build-win/tools/sim/korvane-sim.exe
for need in "$exe" "$sim_exe"; do
  if [ ! -f "$need" ] || ! command -v wine >/dev/null; then
    if [ "$skip_missing" -eq 1 ]; then
      echo "SKIPPED: no Windows build or no Wine ($need; scripts/win-build.sh makes it), so the Windows build was not tested"
      exit 0
    fi
    echo "win-test: $need or wine is missing: run scripts/win-build.sh" >&2
    exit 2
  fi
done
for need in build/tools/sim/korvane-sim build/tools/bot/korvane-bot build/server/korvane-server build/game/image.kpk; do
  [ -e "$need" ] || { echo "win-test: $need is missing: cmake --build --preset release" >&2; exit 2; }
done

status=0
python3 scripts/win-window-test.py --exe "$exe" --sim-exe "$sim_exe" || status=1

out="$(mktemp -d)"
cleanup() {
  WINEPREFIX="$out/wine" wineserver -k 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT
export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" SDL_AUDIODRIVER=dummy
timeout 300 wineboot -i >/dev/null 2>&1 || { echo "FAIL wineboot -i could not make a Wine prefix"; exit 1; }
# The Windows korvane-sim writes its dumps through the C library's text
# mode (CR LF); the states themselves are what is compared.
windows_sim() {
  timeout 3600 wine "$sim_exe" "$@" | tr -d '\r'
  return "${PIPESTATUS[0]}"
}
. scripts/lib/sim-compare.sh
game=build/game
native_sim=(build/tools/sim/korvane-sim)
other_sim=(windows_sim)
other_name=Windows
compare_replays tests/replays/*.kvr || status=1
if [ "$bot_game" -eq 1 ]; then
  compare_bot_game build/tools/bot/korvane-bot || status=1
fi
exit "$status"
