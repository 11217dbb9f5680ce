#!/usr/bin/env bash
# Builds the browser version into build-web/: index.html, the wasm and the
# game's data. On a fresh Debian 12 machine it first installs emscripten and
# the packages for fetching source packages, adds deb-src lines for the
# running suite, and builds the C libraries from Debian's sources into
# ${XDG_CACHE_HOME:-~/.cache}/korvane-web/ (scripts/web-libs.sh; the next
# build reuses them). The page's data comes from the desktop build's game
# directory, which is built first.
#   ./web.sh            build the page
#   ./web.sh --libs     only make sure the libraries are built; print their prefix
# Exits with status 3 when emscripten or Debian's sources cannot be had.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib/deb-src.sh
bash scripts/install-deps.sh

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
web_packages=(emscripten dpkg-dev nodejs node-acorn pngquant imagemagick)
# npm fetches the page tests' puppeteer-core; a NodeSource node brings its
# own npm, which Debian's npm package would conflict with.
command -v npm >/dev/null || web_packages+=(npm)
missing=()
for p in "${web_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    { echo "web.sh: the web toolchain cannot be had: apt-get could not install ${missing[*]}" >&2; exit 3; }
fi
# Source packages of the suite the machine runs.
if ! ensure_deb_src; then
  echo "web.sh: the web toolchain cannot be had: no deb-src lines give Debian's source packages" >&2
  exit 3
fi

# emcc's optimiser runs on node and needs Debian's node modules (acorn),
# which a node installed from elsewhere does not see.
export NODE_PATH="$(dirname "$(dpkg -L node-acorn | grep -m1 '/acorn/package.json$' | xargs dirname)")"
export EMCC_SKIP_SANITY_CHECK=1
prefix="$(bash scripts/web-libs.sh | tail -n1)"
if [ "${1:-}" = "--libs" ]; then
  echo "$prefix"
  exit 0
fi
export KORVANE_WEB_PREFIX="$prefix"

echo "== Desktop build of the game directory (the page's data)"
cmake --preset release >/dev/null
cmake --build --preset release --target game_dir

echo "== Browser build"
cmake --preset web >/dev/null
cmake --build --preset web
echo "Built build-web/ (serve it, e.g. python3 -m http.server -d build-web, and open index.html)"
