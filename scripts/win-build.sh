#!/usr/bin/env bash
# Builds the Windows version into build-win/: korvane.exe and
# korvane-sim.exe, cross-built with Debian's mingw-w64. The C libraries are
# built first from Debian's source packages into
# ${XDG_CACHE_HOME:-~/.cache}/korvane-win/ (scripts/win-libs.sh; the next
# build reuses them), after deb-src lines for the running suite are added.
# The game's data is the desktop build's build/game, which is built first.
#   scripts/win-build.sh          build the two programs
#   scripts/win-build.sh --libs   only make sure the libraries are built; print their prefix
# Exits with status 3 when mingw-w64 or Debian's sources cannot be had.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/deb-src.sh
bash scripts/install-deps.sh
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "win-build.sh: the Windows toolchain cannot be had: no x86_64-w64-mingw32-g++-posix" \
    "(scripts/install-deps.sh installs g++-mingw-w64-x86-64-posix)" >&2
  exit 3
fi
if ! ensure_deb_src; then
  echo "win-build.sh: the Windows toolchain cannot be had: no deb-src lines give Debian's source packages" >&2
  exit 3
fi
prefix="$(bash scripts/win-libs.sh | tail -n1)"
if [ "${1:-}" = "--libs" ]; then
  echo "$prefix"
  exit 0
fi
export KORVANE_WIN_PREFIX="$prefix"

echo "== Desktop build of the game directory (the Windows build's data)"
cmake --preset release >/dev/null
cmake --build --preset release --target game_dir

echo "== Windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"${KORVANE_WIN_JOBS:-2}"
echo "Built build-win/korvane.exe and build-win/tools/sim/korvane-sim.exe"
