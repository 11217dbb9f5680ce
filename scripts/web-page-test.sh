#!/usr/bin/env bash
# The browser build in real headless Chromium (tests/web/page.mjs), served
# by a korvane-server the test starts: the title is drawn, keys start a
# practice and stage play runs, frames keep coming, saves outlive a reload,
# a run recorded in the page is accepted by the server, and a pad handed to
# the page as the browser's gamepad support would starts a practice, and
# sound waits for the player's first key; and a board run opened at
# /play/?watch=N plays to the score the server verified (tests/web/watch.mjs).
# Installs Debian's chromium and puppeteer-core (from npm, into the web
# cache) when missing. --figures prints the page's figures instead: time to
# interactive, frame rate and late frames on the title and in play, download
# size.
#   scripts/web-page-test.sh [--skip-missing] [--figures]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/web-common.sh
web_skip_missing_flag "$@"
shift "$web_skip_missing"
[ -f build-web/index.wasm ] || web_build_missing web-page-test build-web/index.wasm "the page was not tested"
if ! dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends chromium
fi
# puppeteer-core 24 (25 needs node 22; Debian 12 and NodeSource 20 give
# node 20), exactly as tests/web/package-lock.json pins it, installed with
# `npm ci` into the web cache when the lockfile there differs.
command -v npm >/dev/null || { echo "web-page-test: npm is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
node_dir="${XDG_CACHE_HOME:-$HOME/.cache}/korvane-web/page-test-node"
if ! cmp -s tests/web/package-lock.json "$node_dir/package-lock.json" ||
   [ ! -f "$node_dir/node_modules/puppeteer-core/package.json" ]; then
  rm -rf "$node_dir"
  mkdir -p "$node_dir"
  cp tests/web/package.json tests/web/package-lock.json "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --silent >/dev/null)
fi
server=build/server/korvane-server
[ -x "$server" ] || { echo "web-page-test: $server is missing: cmake --build build --target korvane-server" >&2; exit 2; }
KORVANE_NODE_MODULES="$node_dir/node_modules" node tests/web/page.mjs --server "$server" \
  --game build/game "$@" build-web
case " $* " in *" --figures "*) exit 0 ;; esac
# A board run watched in the page (/play/?watch=N): a short practice the
# sim records, thirty seconds of play with the shot held (it scores).
sim=build/tools/sim/korvane-sim
[ -x "$sim" ] || { echo "web-page-test: $sim is missing: cmake --build build --target korvane-sim" >&2; exit 2; }
watch_dir="$(mktemp -d)"
trap 'rm -rf "$watch_dir"' EXIT
echo "1-1800 shot" >"$watch_dir/input.txt"
"$sim" --game build/game --practice 1 --seed 5 --frames 1800 --input "$watch_dir/input.txt" \
  --record "$watch_dir/watch.kvr" >/dev/null
KORVANE_NODE_MODULES="$node_dir/node_modules" node tests/web/watch.mjs --server "$server" \
  --game build/game --replay "$watch_dir/watch.kvr" build-web
