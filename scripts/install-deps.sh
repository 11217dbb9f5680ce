#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the game need.
# Does nothing when every package is already present, so it is cheap to run
# before every build.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-format
  libsdl2-dev libsdl2-image-dev libx11-dev libsdl2-mixer-dev libphysfs-dev
  libpng-dev zlib1g-dev libdeflate-dev libcairo2-dev libogg-dev libvorbis-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth sox
  desktop-file-utils appstream
  python3 chromium
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libsodium-dev libutf8proc-dev
  postgresql libpqxx-dev
  libcurl4-openssl-dev
)

missing=()
for p in "${packages[@]}"; do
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
