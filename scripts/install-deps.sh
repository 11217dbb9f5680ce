#!/usr/bin/env bash
# Installs the Debian 12 packages Korvane needs, in two sets named here and
# nowhere else:
#   scripts/install-deps.sh --play   what building and playing the game needs
#                                    (./run.sh): no service, no browser, no
#                                    test framework
#   scripts/install-deps.sh          that and what the tests, the score
#                                    server and the other builds add
#                                    (./test.sh, ./web.sh)
#   scripts/install-deps.sh --list [--play]
#                                    print the libraries by their upstream
#                                    names and install nothing
# Does nothing when every package is already present, so it is cheap to run
# before every build. Where there is no apt-get (another distribution) it
# stops at once, listing what to install by the libraries' upstream names;
# KORVANE_SKIP_DEPS=1 then skips this step once they are installed.
set -euo pipefail

# Each entry is a Debian package, then after a colon what it is upstream
# (an entry without a colon is known by its Debian name).
play_packages=(
  "build-essential:a C++20 compiler (GCC 12 or later) and make"
  "cmake:CMake 3.25 or later"
  "ninja-build:Ninja"
  "pkg-config:pkg-config"
  "git:git"
  "libsdl2-dev:SDL2"
  "libsdl2-image-dev:SDL2_image"
  "libsdl2-mixer-dev:SDL2_mixer"
  "libx11-dev:Xlib (libX11)"
  "libphysfs-dev:PhysicsFS"
  "libpng-dev:libpng"
  "zlib1g-dev:zlib"
  "libdeflate-dev:libdeflate"
  "libcairo2-dev:cairo"
  "libogg-dev:libogg"
  "libvorbis-dev:libvorbis"
  "fonts-dejavu-core:the DejaVu fonts"
  "nlohmann-json3-dev:nlohmann/json 3"
  "libcurl4-openssl-dev:libcurl"
)
test_packages=(
  "clang:Clang 14"
  "libclang-rt-14-dev:Clang 14's sanitizer and libFuzzer runtime"
  "clang-format:clang-format"
  "libgtest-dev:GoogleTest"
  "libgmock-dev:GoogleMock"
  "libbenchmark-dev:Google Benchmark"
  "xvfb:Xvfb"
  "xauth:xauth"
  "sox:SoX"
  "desktop-file-utils:desktop-file-utils"
  "appstream:AppStream (appstreamcli)"
  "python3:Python 3"
  "chromium:Chromium"
  "libboost-dev:Boost (Beast and Asio, headers only)"
  "libsqlite3-dev:SQLite 3"
  "libsodium-dev:libsodium"
  "libutf8proc-dev:utf8proc"
  "postgresql:PostgreSQL 15"
  "libpqxx-dev:libpqxx"
  "dpkg-dev:dpkg-dev (dpkg-deb, dpkg-shlibdeps, dpkg-buildflags)"
  "help2man:help2man"
  "lintian:lintian"
  "systemd:systemd (systemd-analyze)"
  "g++-mingw-w64-x86-64-posix:mingw-w64 GCC for 64-bit Windows (the posix thread model)"
  "wine:Wine"
  "wine64:Wine for 64-bit Windows programs"
  "xdotool:xdotool"
  "imagemagick:ImageMagick"
  "zip:Info-ZIP zip"
  "unzip:Info-ZIP unzip"
)

play_only=0
list_only=0
for arg in "$@"; do
  case "$arg" in
    --play) play_only=1 ;;
    --list) list_only=1 ;;
    *) echo "install-deps.sh: unknown option \"$arg\" (--play, --list)" >&2; exit 2 ;;
  esac
done

wanted=("${play_packages[@]}")
if [ "$play_only" -eq 0 ]; then
  wanted+=("${test_packages[@]}")
fi

upstream_names() {
  local entry names=()
  for entry in "$@"; do
    if [[ "$entry" == *:* ]]; then names+=("${entry#*:}"); else names+=("$entry"); fi
  done
  local IFS=';'
  echo "${names[*]}" | sed 's/;/, /g'
}

if [ "$list_only" -eq 1 ]; then
  echo "To build and play: $(upstream_names "${play_packages[@]}")."
  [ "$play_only" -eq 1 ] || echo "For the tests, the score server and the other builds: $(upstream_names "${test_packages[@]}")."
  exit 0
fi

if [ "${KORVANE_SKIP_DEPS:-0}" = "1" ]; then
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  {
    echo "Korvane installs its libraries with apt-get (Debian 12), which this system does not have."
    echo "Install these with your system's package manager, with their development headers:"
    echo "  to build and play: $(upstream_names "${play_packages[@]}")."
    if [ "$play_only" -eq 0 ]; then
      echo "  for the tests, the score server and the other builds, also: $(upstream_names "${test_packages[@]}")."
    fi
    echo "Then run the command again with KORVANE_SKIP_DEPS=1 set, so this step is skipped."
  } >&2
  exit 1
fi

missing=()
for entry in "${wanted[@]}"; do
  p="${entry%%:*}"
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
