#!/usr/bin/env bash
# The page's music: every track of the desktop build's bgm/ encoded again at
# Vorbis quality 0 (about 64 kbit/s, from the desktop's 112) with sox, then
# packed with the build's key. The music is the largest part of the page's
# download, and Ogg does not compress any further on the wire. sox's
# repeatable mode (-R) gives every stream the same serial number, which
# would otherwise be random, so a release builds the same bytes each time.
#   scripts/web-bgm.sh BGM_DIR KORVANE_PACK OUT_FILE
set -euo pipefail
src="$1"
pack="$2"
out="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bgm" "$(dirname "$out")"
for track in "$src"/*; do
  sox -R -t ogg "$track" -t ogg -C 0 "$work/bgm/$(basename "$track")" ||
    { echo "web-bgm: sox cannot encode $track again" >&2; exit 1; }
done
"$pack" "$work/bgm" "$out"
