#!/usr/bin/env bash
# Builds the C libraries the Windows build links (SDL2, SDL2_image,
# SDL2_mixer, zlib, libdeflate, libogg, libvorbis, libcurl) from Debian's
# source packages with Debian's mingw-w64, as static libraries, into a cache
# outside the clone keyed by their versions and this recipe:
#   ${XDG_CACHE_HOME:-~/.cache}/korvane-win/<key>/prefix
# and prints that prefix on its last line. A prefix that is complete (its
# .done file) is reused as it is.
#
# Needs: mingw-w64 (the posix thread model), cmake, ninja, dpkg-dev and
# deb-src lines for the running suite (scripts/win-build.sh sets them up).
set -Eeuo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/korvane-win"
jobs="${KORVANE_WIN_JOBS:-2}"
mingw=x86_64-w64-mingw32
toolchain="$here/cmake/windows/mingw-w64.cmake"
mkdir -p "$cache/src"

packages=(libsdl2 libsdl2-image libsdl2-mixer zlib libdeflate libogg libvorbis curl)

# The version apt would hand out for each source package. zlib's security
# update names an orig tarball the mirror may no longer have, so each
# package falls back to the version in the suite itself.
declare -A version
key="mingw-$(dpkg-query -W -f='${Version}' "g++-mingw-w64-x86-64-posix")"
for p in "${packages[@]}"; do
  v="$(apt-cache showsrc "$p" | awk '/^Version:/ {print $2; exit}')"
  [ -n "$v" ] || { echo "win-libs: no source package $p (deb-src lines missing?)" >&2; exit 1; }
  version[$p]="$v"
  key+="_${p}-${v}"
done
# The recipe is part of the key: changing a flag here or in the toolchain
# file rebuilds.
key="$(printf "%s" "$key" | cat - "$0" "$toolchain" | sha256sum | cut -c1-16)"
prefix="$cache/$key/prefix"
if [ -f "$cache/$key/.done" ]; then
  echo "$prefix"
  exit 0
fi
build="$cache/$key/build"
rm -rf "$cache/$key"
mkdir -p "$prefix" "$build"
log="$cache/$key/build.log"
echo "win-libs: building into $cache/$key (log: $log)" >&2

# Unpacks the source package into $cache/src once; prints its folder.
source_dir() {
  local p="$1" v="${version[$1]}"
  local upstream="${v#*:}"
  upstream="${upstream%-*}"
  local dir="$cache/src/$p-$upstream"
  if [ ! -d "$dir" ]; then
    (cd "$cache/src" && { apt-get source --download-only "$p=$v" >>"$log" 2>&1 ||
      apt-get source --download-only "$p/$(. /etc/os-release && echo "$VERSION_CODENAME")" >>"$log" 2>&1; })
    local dsc
    dsc="$(ls -t "$cache/src/${p}_"*.dsc | head -n1)"
    # Upstream sources as they are: Debian's patches are about packaging.
    (cd "$cache/src" && dpkg-source -x --skip-patches "$dsc" >>"$log" 2>&1)
    [ -d "$dir" ] || dir="$(ls -td "$cache/src/$p-"*/ | head -n1)"
  fi
  echo "${dir%/}"
}

cmake_lib() {
  local name="$1"
  shift
  local src
  src="$(source_dir "$name")"
  echo "win-libs: $name" >&2
  KORVANE_WIN_PREFIX="$prefix" cmake -S "$src" -B "$build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1
  cmake --build "$build/$name" -j"$jobs" >>"$log" 2>&1
  cmake --install "$build/$name" >>"$log" 2>&1
}

trap 'echo "win-libs: failed; the end of $log:" >&2; tail -n 30 "$log" >&2' ERR

# zlib's CMake build insists on a shared library too; its configure script
# makes the static one alone.
zsrc="$(source_dir zlib)"
echo "win-libs: zlib" >&2
rm -rf "$build/zlib" && cp -r "$zsrc" "$build/zlib"
(cd "$build/zlib" && CHOST=$mingw CC=$mingw-gcc-posix AR=$mingw-gcc-ar-posix RANLIB=$mingw-gcc-ranlib-posix \
  ./configure --static --prefix="$prefix" >>"$log" 2>&1 && make -j"$jobs" install >>"$log" 2>&1)

# libdeflate 1.14 builds with a plain Makefile, which names mingw's static
# library libdeflatestatic.lib; only it and the header are wanted.
dsrc="$(source_dir libdeflate)"
echo "win-libs: libdeflate" >&2
rm -rf "$build/libdeflate" && cp -r "$dsrc" "$build/libdeflate"
(cd "$build/libdeflate" && make -j"$jobs" CC=$mingw-gcc-posix AR=$mingw-gcc-ar-posix \
  libdeflatestatic.lib >>"$log" 2>&1)
install -m 644 "$build/libdeflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
install -m 644 "$build/libdeflate/libdeflate.h" "$prefix/include/"
cmake_lib libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
cmake_lib libvorbis -DOGG_ROOT="$prefix" -DOGG_INCLUDE_DIR="$prefix/include" -DOGG_LIBRARY="$prefix/lib/libogg.a"
cmake_lib libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
# PNG saving: korvane-sim's screenshots.
cmake_lib libsdl2-image -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_GIF=OFF \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_PNG_SAVE=ON \
  -DSDL2IMAGE_JPG_SAVE=OFF
cmake_lib libsdl2-mixer -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_CMD=OFF
# HTTP(S) only, through Windows' own TLS (Schannel) and certificate store:
# no OpenSSL to build, no CA bundle to ship.
cmake_lib curl -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON \
  -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DCURL_ZLIB=OFF \
  -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DENABLE_UNIX_SOCKETS=OFF -DCURL_DISABLE_LDAP=ON \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DENABLE_MANUAL=OFF
touch "$cache/$key/.done"
echo "$prefix"
