#!/usr/bin/env bash
# The release's tests:
#  1. ./release.sh twice on the checked-out commit, the second time in a
#     build folder of its own, gives the same bytes in every file of dist/;
#     the first file that differs is named (and diffoscope, when it can be
#     had, says how);
#  2. lintian passes every package with no error (warnings are printed; each
#     one left is explained in docs/release.md), appstreamcli and
#     desktop-file-validate pass the game's metainfo and desktop entry, and
#     systemd-analyze verifies the server's unit and rates its exposure at
#     most 2.0;
#  3. installed with apt on this machine (as root), the programs run from
#     their installed paths: every --version and man page, a headless stage 1
#     practice, a bot clearing stage 1 whose ranking goes to the player's
#     XDG folder and nothing under /usr, and a server that finds the installed data and listens on
#     127.0.0.1; the unit is left disabled. The packages, and whatever apt
#     installed for them, are removed again at the end.
#   scripts/release-test.sh [--no-web] [--no-windows] [--no-install]
# Exits 0 when every part passed or was skipped (each skip says why), 1 when
# one failed.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

release_args=()
install=1
for arg in "$@"; do
  case "$arg" in
    --no-web) release_args+=(--no-web) ;;
    --no-windows) release_args+=(--no-windows) ;;
    --no-install) install=0 ;;
    *) echo "release-test.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

for tool in lintian appstreamcli desktop-file-validate systemd-analyze help2man dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: the release tests need $tool (scripts/install-deps.sh --test installs it)"
    exit 0
  fi
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
scratch="$(mktemp -d /tmp/korvane-release-test.XXXXXX)"
server_pid=""
installed_here=0
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ "$installed_here" = 1 ]; then
    remove_packages
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "== Two release builds of the same commit"
t0=$(date +%s)
./release.sh "${release_args[@]}" --build-dir build-release --dist dist
t1=$(date +%s)
./release.sh "${release_args[@]}" --build-dir build-release-2 --dist build-release-2/dist
t2=$(date +%s)
echo "release builds: first $((t1 - t0)) s, second $((t2 - t1)) s"
(cd dist && ls) >"$scratch/first"
(cd build-release-2/dist && ls) >"$scratch/second"
if ! cmp -s "$scratch/first" "$scratch/second"; then
  fail "the two builds made different files: $(diff "$scratch/first" "$scratch/second" | tr '\n' ' ')"
fi
differs=""
# The files themselves first, so that the one named is the cause, not the sums.
grep -v '^SHA256SUMS$' "$scratch/first" >"$scratch/order" || true
echo SHA256SUMS >>"$scratch/order"
while read -r f; do
  if ! cmp -s "dist/$f" "build-release-2/dist/$f"; then
    differs="$f"
    break
  fi
done <"$scratch/order"
if [ -n "$differs" ]; then
  fail "dist/$differs is not the same bytes in both builds"
  if command -v diffoscope >/dev/null || apt-get install -y -qq --no-install-recommends diffoscope-minimal >/dev/null 2>&1; then
    diffoscope --text - "dist/$differs" "build-release-2/dist/$differs" | head -n 80 || true
  else
    echo "(diffoscope could not be installed to say how they differ)"
  fi
else
  echo "every file of dist/ is the same bytes in both builds: $(tr '\n' ' ' <"$scratch/first")"
fi

debs=(dist/*.deb)
version="$(dpkg-deb -f dist/korvane-data_*_all.deb Version)"

# The Windows zip (scripts/win-test.sh plays its programs): everything a
# player unpacks, in one folder named by the version.
zip="dist/korvane-$version-windows-x86_64.zip"
if [ -f "$zip" ]; then
  echo "== $zip"
  unzip -Z1 "$zip" >"$scratch/zip-list"
  for member in korvane.exe korvane-sim.exe README.txt game/image.kpk game/sound.kpk game/edit/stage1_edit.dat; do
    grep -qx "korvane-$version-windows-x86_64/$member" "$scratch/zip-list" ||
      fail "$zip holds no korvane-$version-windows-x86_64/$member"
  done
  grep -q " $(basename "$zip")\$" dist/SHA256SUMS || fail "SHA256SUMS does not list $(basename "$zip")"
  echo "$zip: the two programs, README.txt and the game folder"
fi

echo "== lintian"
if ! lintian --fail-on error --display-info --tag-display-limit 0 "${debs[@]}" | tee "$scratch/lintian"; then
  fail "lintian found errors (above)"
fi
grep -q '^[EW]: ' "$scratch/lintian" || echo "lintian: no error, no warning"

echo "== Desktop entry, metainfo and the server's unit"
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$scratch/tree"
done
desktop-file-validate "$scratch/tree/usr/share/applications/korvane.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain \
  "$scratch/tree/usr/share/metainfo/io.github.korvane.Korvane.metainfo.xml" || fail "appstreamcli validate"
unit="$scratch/tree/lib/systemd/system/korvane-server.service"
exposure="$(systemd-analyze security --offline=true "$unit" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')"
if [ -z "$exposure" ] || awk -v e="$exposure" 'BEGIN{exit !(e > 2.0)}'; then
  fail "systemd-analyze security rates korvane-server.service's exposure ${exposure:-(no figure)}, above 2.0"
else
  echo "korvane-server.service: exposure $exposure (at most 2.0)"
fi

remove_packages() {
  echo "== Removing the packages and what apt installed for them"
  apt-get purge -y -qq korvane korvane-server korvane-data >/dev/null || fail "apt-get purge"
  dpkg-query -W -f='${Package}\n' | sort >"$scratch/after"
  local extra
  extra="$(comm -13 "$scratch/before" "$scratch/after" | tr '\n' ' ')"
  if [ -n "$extra" ]; then
    # shellcheck disable=SC2086
    apt-get purge -y -qq $extra >/dev/null || fail "apt-get purge $extra"
  fi
  rm -rf /var/lib/private/korvane-server
  installed_here=0
}

if [ "$install" = 0 ]; then
  echo "SKIPPED: installing the packages (--no-install)"
elif [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing the packages needs root (run as root, or see docs/release.md)"
elif dpkg-query -W -f='${Status}\n' korvane korvane-data korvane-server 2>/dev/null | grep -q "install ok"; then
  echo "SKIPPED: installing the packages: a Korvane package is installed here already, and is left alone"
else
  echo "== Installing with apt"
  dpkg-query -W -f='${Package}\n' | sort >"$scratch/before"
  installed_here=1
  apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends \
    "./dist/korvane-data_${version}_all.deb" ./dist/korvane_"${version}"_*.deb \
    ./dist/korvane-server_"${version}"_*.deb >/dev/null || fail "apt-get install"

  for program in /usr/games/korvane /usr/games/korvane-sim /usr/games/korvane-bot \
    /usr/games/korvane-check /usr/games/korvane-pack /usr/sbin/korvane-server; do
    said="$("$program" --version 2>&1 || true)"
    [ "$said" = "$(basename "$program") $version" ] || fail "$program --version says \"$said\""
    man -w "$(basename "$program")" >/dev/null 2>&1 || fail "no man page for $(basename "$program")"
  done

  # A player with a home of their own, started where there is no game data.
  mkdir -p "$scratch/home"
  player=(env -i PATH=/usr/bin:/bin:/usr/games HOME="$scratch/home")
  if (cd "$scratch/home" && "${player[@]}" korvane-sim --practice 1 --frames 300 --dump-at 300 \
    >"$scratch/practice.json"); then
    if grep -q '"frame":300' "$scratch/practice.json"; then
      echo "installed korvane-sim: a stage 1 practice of 300 frames played on the installed data"
    else
      fail "the installed practice dumped no frame 300"
    fi
  else
    fail "the installed korvane-sim --practice 1 --frames 300 failed"
  fi
  # A bot clearing stage 1 on the installed data registers its score where
  # the installed game keeps rankings.
  if (cd "$scratch/home" && "${player[@]}" korvane-bot --game /usr/share/games/korvane \
    --practice 1 --seed 1 --keep-save >/dev/null); then
    if [ -f "$scratch/home/.local/share/korvane/stage1_score.dat" ]; then
      echo "installed korvane-bot: stage 1 cleared; its ranking is in ~/.local/share/korvane"
    else
      fail "the installed korvane-bot cleared stage 1 but no ranking is in ~/.local/share/korvane"
    fi
  else
    fail "the installed korvane-bot --practice 1 --keep-save failed"
  fi
  [ ! -e /usr/share/games/korvane/save ] || fail "something wrote /usr/share/games/korvane/save"

  state="$(systemctl is-enabled korvane-server.service 2>&1 || true)"
  [ "$state" = "disabled" ] || fail "korvane-server.service is \"$state\" after installing, not disabled"
  systemd-analyze verify /lib/systemd/system/korvane-server.service || fail "systemd-analyze verify"

  # The installed server with the installed settings finds the installed data.
  /usr/sbin/korvane-server --config /etc/korvane-server.conf --port 0 --bind 127.0.0.1 \
    --db "sqlite:$scratch/server.db" --workers 1 2>"$scratch/server.log" &
  server_pid=$!
  for _ in $(seq 1 100); do
    grep -q "listening on http://127.0.0.1:" "$scratch/server.log" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q "judging runs on the data in /usr/share/games/korvane" "$scratch/server.log" &&
    grep -q "listening on http://127.0.0.1:" "$scratch/server.log"; then
    echo "installed korvane-server: judges runs on /usr/share/games/korvane and listens"
  else
    fail "the installed korvane-server did not start on the installed data: $(cat "$scratch/server.log")"
  fi
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""

  echo "== Package sizes"
  for deb in "${debs[@]}"; do
    printf '  %-40s %8d bytes, installed %6s KiB\n' "$(basename "$deb")" "$(stat -c %s "$deb")" \
      "$(dpkg-deb -f "$deb" Installed-Size)"
  done
  remove_packages
fi

if [ "$failures" -ne 0 ]; then
  echo "release tests: $failures failure(s)"
  exit 1
fi
echo "release tests passed"
