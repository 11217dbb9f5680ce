#!/usr/bin/env bash
# Builds dist/ from the checked-out commit (never from uncommitted changes):
#   korvane_VERSION_ARCH.deb         the game and its tools (Debian's games layout)
#   korvane-data_VERSION_all.deb     the data the game and the server share
#   korvane-server_VERSION_ARCH.deb  the score server, its systemd unit and settings
#   korvane-VERSION-web.tar.gz       the browser build, when its toolchain can be had
#   korvane-VERSION-windows-x86_64.zip  the Windows build, when mingw-w64 can be had
#   SHA256SUMS
# The same commit gives the same bytes in every file: the time of every file
# is the commit's (SOURCE_DATE_EPOCH), archive members are sorted and owned
# by root, and no build path reaches a binary. The commit is checked out into
# BUILD_DIR/korvane and built in BUILD_DIR/build; a later run reuses both.
#   ./release.sh [--build-dir DIR] [--dist DIR] [--no-web] [--no-windows]
# Exits 1 when a step fails, 2 for a bad command line.
set -euo pipefail
cd "$(dirname "$0")"
umask 022
export LC_ALL=C TZ=UTC

build_rel=build-release
dist_rel=dist
web=1
windows=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_rel="${2:?--build-dir needs a folder}"; shift 2 ;;
    --dist) dist_rel="${2:?--dist needs a folder}"; shift 2 ;;
    --no-web) web=0; shift ;;
    --no-windows) windows=0; shift ;;
    *) echo "release.sh: unknown option $1 (see the head of release.sh)" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
for tool in dpkg-deb dpkg-shlibdeps help2man; do
  command -v "$tool" >/dev/null || { echo "release.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

root="$PWD"
mkdir -p "$build_rel" "$dist_rel"
rel="$(cd "$build_rel" && pwd)"
dist="$(cd "$dist_rel" && pwd)"
tree="$rel/korvane"
build="$rel/build"
stage="$rel/stage"

commit="$(git rev-parse HEAD)"
export SOURCE_DATE_EPOCH="$(git log -1 --format=%ct HEAD)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: uncommitted changes are left out: building commit ${commit:0:12} as committed"
fi
started=$(date +%s)

echo "== The commit ${commit:0:12} into $tree"
# A private index keeps the checkout's file times, so only files the commit
# changed are built again.
mkdir -p "$tree"
GIT_INDEX_FILE="$rel/checkout.index" git --work-tree="$tree" read-tree --reset -u HEAD

echo "== Build"
# Debian's hardening flags; the map turns every path under $rel into one
# that is the same for every build folder.
flags() { (cd "$rel" && DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP="-O2 -g" \
  DEB_CXXFLAGS_MAINT_STRIP="-O2 -g" dpkg-buildflags --get "$1"); }
cppflags="$(flags CPPFLAGS)"
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DKORVANE_REQUIRE_ALL=ON \
  -DKORVANE_INSTALL_GAME_BINDIR=games \
  -DKORVANE_INSTALL_GAME_DATADIR=share/games/korvane \
  -DKORVANE_INSTALL_SERVER_BINDIR=sbin \
  -DKORVANE_INSTALL_SYSTEMD_UNITDIR=/lib/systemd/system \
  -DKORVANE_INSTALL_SERVER_CONFDIR=/etc \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j2 --target korvane korvane-sim korvane-bot korvane-check korvane-pack \
  korvane-server game_dir korvane_icons

version="$("$build/korvane" --version | cut -d' ' -f2)"
arch="$(dpkg --print-architecture)"
maintainer="Korvane developers <korvane@users.noreply.github.com>"
# The release's notes and its metainfo entry name the version built.
top="$(sed -n 's/^## \[\([^]]*\)\].*/\1/p' "$tree/CHANGELOG.md" | head -n1)"
if [ "$top" != "$version" ]; then
  echo "release.sh: CHANGELOG.md's top entry is $top, but the build is version $version" >&2
  exit 1
fi
if ! grep -q "<release version=\"$version\"" "$tree/data/io.github.korvane.Korvane.metainfo.xml"; then
  echo "release.sh: data/io.github.korvane.Korvane.metainfo.xml has no <release> of version $version" >&2
  exit 1
fi

echo "== Package trees"
rm -rf "$stage"
declare -A component=([korvane]=game [korvane-data]=data [korvane-server]=server)
for pkg in korvane korvane-data korvane-server; do
  DESTDIR="$stage/$pkg" cmake --install "$build" --component "${component[$pkg]}" --strip >/dev/null
done
# What dh_strip drops too: the compiler's version notes.
strip --remove-section=.comment --remove-section=.note "$stage"/korvane/usr/games/* \
  "$stage"/korvane-server/usr/sbin/*

# A man page for every program, from its own --help and --version.
man_page() {  # PACKAGE SECTION PROGRAM-IN-BUILD DESCRIPTION
  local dir="$stage/$1/usr/share/man/man$2"
  mkdir -p "$dir"
  help2man --no-info --no-discard-stderr --section="$2" --name="$4" "$3" | gzip -9n >"$dir/$(basename "$3").$2.gz"
}
man_page korvane 6 "$build/korvane" "horizontally scrolling shoot-'em-up"
man_page korvane 6 "$build/tools/sim/korvane-sim" "run Korvane headless with scripted input"
man_page korvane 6 "$build/tools/bot/korvane-bot" "let a bot play Korvane headless"
man_page korvane 6 "$build/tools/check/korvane-check" "check Korvane's stage data files"
man_page korvane 6 "$build/tools/pack/korvane-pack" "pack or list a Korvane asset archive"
man_page korvane-server 8 "$build/server/korvane-server" "score server for Korvane that re-plays every run"

# Debian's changelog of a native package: the release's entry in its form.
changelog_entry() {  # PACKAGE
  local date
  date="$(date -u -d "@$SOURCE_DATE_EPOCH" -R)"
  printf '%s (%s) unstable; urgency=medium\n\n' "$1" "$version"
  awk '/^## \[/{n++} n==1 && /^- /{sub(/^- /, ""); if (item != "") print "  * " item; item=$0; next}
       n==1 && /^  [^ ]/{sub(/^ +/, ""); item=item " " $0; next}
       END{if (item != "") print "  * " item}' "$tree/CHANGELOG.md" | fold -s -w 76 | sed -e '/^  \*/!s/^/    /' -e 's/ *$//'
  printf '\n -- %s  %s\n' "$maintainer" "$date"
}

installed_size() {  # TREE: KiB as dpkg counts them, a block per folder
  find "$1" -path "$1/DEBIAN" -prune -o -printf '%y %s\n' |
    awk '$1=="d"{k++} $1!="d"{k+=int(($2+1023)/1024)} END{print k}'
}

rm -rf "$rel/deb"
mkdir -p "$rel/deb/debian"
# dpkg-shlibdeps reads the source's control file.
printf 'Source: korvane\nMaintainer: %s\n\nPackage: korvane\nArchitecture: any\n\nPackage: korvane-server\nArchitecture: any\n' \
  "$maintainer" >"$rel/deb/debian/control"
shlibs() {  # BINARIES...: the Depends the binaries' libraries need
  (cd "$rel/deb" && dpkg-shlibdeps -O -e "$@" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
}

rm -f "$dist"/*.deb "$dist"/*.tar.gz "$dist"/*.zip "$dist/SHA256SUMS"
for pkg in korvane korvane-data korvane-server; do
  t="$stage/$pkg"
  doc="$t/usr/share/doc/$pkg"
  mkdir -p "$doc" "$t/DEBIAN"
  install -m 0644 "$tree/data/debian/copyright" "$doc/copyright"
  changelog_entry "$pkg" | gzip -9n >"$doc/changelog.gz"
  chmod 0644 "$doc/changelog.gz"
  deps=""
  case "$pkg" in
    korvane) deps="$(shlibs "$t"/usr/games/*)" ;;
    korvane-server)
      deps="$(shlibs "$t"/usr/sbin/korvane-server)"
      echo /etc/korvane-server.conf >"$t/DEBIAN/conffiles"
      for script in postinst prerm postrm; do
        install -m 0755 "$tree/data/debian/korvane-server.$script" "$t/DEBIAN/$script"
      done ;;
  esac
  sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/$arch/" -e "s/@MAINTAINER@/$maintainer/" \
    -e "s/@SHLIBS@/$deps/" -e "s/@SIZE@/$(installed_size "$t")/" \
    "$tree/data/debian/$pkg.control" >"$t/DEBIAN/control"
  (cd "$t" && find . -path ./DEBIAN -prune -o -path ./etc -prune -o -type f -printf '%P\0' |
    sort -z | xargs -0 md5sum) >"$t/DEBIAN/md5sums"
  chmod 0644 "$t/DEBIAN/control" "$t/DEBIAN/md5sums"
  find "$t" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  a="$(sed -n 's/^Architecture: //p' "$t/DEBIAN/control")"
  dpkg-deb --root-owner-group -Zxz --build "$t" "$dist/${pkg}_${version}_$a.deb" >/dev/null
done

web_note=""
if [ "$web" = 1 ]; then
  echo "== Browser build"
  set +e
  prefix="$(bash web.sh --libs | tail -n1)"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -eq 3 ]; then
    web_note="skipped: the web toolchain cannot be had here (web.sh said why above)"
  elif [ "$status" -ne 0 ]; then
    echo "release.sh: web.sh --libs failed (status $status)" >&2
    exit 1
  else
    # The page's data comes from this build's game folder, as ./web.sh
    # takes it from build/game.
    export NODE_PATH="$(dirname "$(dpkg -L node-acorn | grep -m1 '/acorn/package.json$' | xargs dirname)")"
    export EMCC_SKIP_SANITY_CHECK=1 KORVANE_WEB_PREFIX="$prefix"
    cmake -S "$tree" -B "$rel/web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
      -DKORVANE_BUILD_GAME_DIR=OFF -DKORVANE_GAME_DIR="$build/game" \
      -DKORVANE_WEB_PREFIX="$prefix" -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$rel=." \
      -DCMAKE_C_FLAGS="-ffile-prefix-map=$rel=." >/dev/null
    cmake --build "$rel/web" -j2 --target korvane
    page="$rel/web-page/korvane-$version-web"
    rm -rf "$rel/web-page"
    mkdir -p "$page"
    for f in index.html index.js index.wasm index.wasm.gz index.data index.data.gz; do
      install -m 0644 "$rel/web/$f" "$page/$f"
    done
    # Emscripten's file packager names the data with a random UUID, the key
    # of its preload cache; the release names it by the data's hash instead.
    uuid="$(sha256sum "$page/index.data" | cut -c1-32 |
      sed 's/^\(.\{8\}\)\(.\{4\}\)\(.\{4\}\)\(.\{4\}\)/\1-\2-\3-\4-/')"
    sed -i "s/\"package_uuid\":\"[0-9a-f-]*\"/\"package_uuid\":\"$uuid\"/" "$page/index.js"
    grep -q "\"package_uuid\":\"$uuid\"" "$page/index.js" ||
      { echo "release.sh: index.js holds no package_uuid to fix" >&2; exit 1; }
    find "$rel/web-page" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
      --format=gnu -C "$rel/web-page" -cf - "korvane-$version-web" |
      gzip -9n >"$dist/korvane-$version-web.tar.gz"
  fi
else
  web_note="skipped: --no-web"
fi

win_note=""
if [ "$windows" = 1 ]; then
  echo "== Windows build"
  set +e
  prefix="$(bash scripts/win-build.sh --libs)"
  status=$?
  set -e
  prefix="$(printf '%s\n' "$prefix" | tail -n1)"
  if [ "$status" -eq 3 ]; then
    win_note="skipped: the Windows toolchain cannot be had here (scripts/win-build.sh said why above)"
  elif [ "$status" -ne 0 ]; then
    echo "release.sh: scripts/win-build.sh --libs failed (status $status)" >&2
    exit 1
  else
    # The libraries' folder is mapped too: it is named by a hash of their
    # versions, not by anything of this commit.
    map="-ffile-prefix-map=$rel=. -ffile-prefix-map=$prefix=/korvane-win"
    KORVANE_WIN_PREFIX="$prefix" cmake -S "$tree" -B "$rel/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/windows/mingw-w64.cmake" \
      -DKORVANE_BUILD_GAME_DIR=OFF -DKORVANE_GAME_DIR="$build/game" -DKORVANE_WIN_PREFIX="$prefix" \
      -DCMAKE_CXX_FLAGS="$map" -DCMAKE_C_FLAGS="$map" >/dev/null
    cmake --build "$rel/win" -j2 --target korvane korvane-sim
    name="korvane-$version-windows-x86_64"
    zipdir="$rel/win-zip/$name"
    rm -rf "$rel/win-zip"
    mkdir -p "$zipdir/game"
    install -m 0755 "$rel/win/korvane.exe" "$rel/win/tools/sim/korvane-sim.exe" "$zipdir/"
    x86_64-w64-mingw32-strip "$zipdir"/*.exe
    cp -r "$build/game/edit" "$zipdir/game/"
    for f in image.kpk sound.kpk bgm.kpk; do
      [ ! -f "$build/game/$f" ] || install -m 0644 "$build/game/$f" "$zipdir/game/"
    done
    sed "s/@VERSION@/$version/g" "$tree/data/windows/README.txt" | sed 's/$/\r/' >"$zipdir/README.txt"
    chmod -R u=rwX,go=rX "$rel/win-zip"
    find "$rel/win-zip" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    # Members sorted, no extra fields (owners, extended times): the same
    # bytes from the same files.
    (cd "$rel/win-zip" && find "$name" -print | sort | zip -X -D -9 -q "$dist/$name.zip" -@)
  fi
else
  win_note="skipped: --no-windows"
fi

(cd "$dist" && shopt -s nullglob && sha256sum -- *.deb *.tar.gz *.zip >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$dist"/*

echo "== dist/ for Korvane $version (commit ${commit:0:12}), in $(($(date +%s) - started)) s"
(cd "$dist" && ls -l --time-style=+ -- * | awk '{printf "  %10d  %s\n", $5, $NF}')
[ -z "$web_note" ] || echo "  browser build: $web_note"
[ -z "$win_note" ] || echo "  Windows build: $win_note"
