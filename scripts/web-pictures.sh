#!/usr/bin/env bash
# The page's pictures: every PNG of the desktop build's image/ reduced to a
# palette of at most 256 colours with pngquant (dithered), then packed with
# the build's key. The desktop's PNGs are already deflated, so the wire can
# shrink them no further, and the pictures were most of the page's download.
# A reduced picture is kept only when it is smaller and stays within
# MIN_PSNR dB of the original (ImageMagick's compare); otherwise the page
# ships the original, so no picture can come out visibly worse than this.
#   scripts/web-pictures.sh IMAGE_DIR KORVANE_PACK OUT_FILE [MIN_PSNR]
set -euo pipefail
src="$1"
pack="$2"
out="$3"
min_psnr="${4:-40}"
for tool in pngquant compare; do
  command -v "$tool" >/dev/null ||
    { echo "web-pictures: $tool is missing: apt-get install pngquant imagemagick" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$out")"
cp -r "$src" "$work/image"
kept=0
reduced=0
while IFS= read -r -d '' picture; do
  if ! head -c 8 "$picture" | cmp -s - <(printf '\x89PNG\r\n\x1a\n'); then
    continue # not a PNG: shipped as it is
  fi
  small="$picture.reduced.png"
  # 99: pngquant could not reach the quality asked; then the original stays.
  status=0
  pngquant --speed 3 --strip --force --output "$small" - <"$picture" || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 99 ]; then
    echo "web-pictures: pngquant cannot reduce ${picture#"$work"/} (status $status)" >&2
    exit 1
  fi
  if [ "$status" -eq 0 ] && [ "$(stat -c %s "$small")" -lt "$(stat -c %s "$picture")" ]; then
    # compare exits 1 when the pictures differ, 2 when it cannot read them.
    psnr="$(compare -metric PSNR "$picture" "$small" null: 2>&1 >/dev/null)" || [ $? -eq 1 ] ||
      { echo "web-pictures: compare cannot read ${picture#"$work"/}: $psnr" >&2; exit 1; }
    if [ "$psnr" = inf ] || awk -v p="$psnr" -v m="$min_psnr" 'BEGIN { exit !(p + 0 >= m + 0) }'; then
      mv "$small" "$picture"
      reduced=$((reduced + 1))
      continue
    fi
  fi
  rm -f "$small"
  kept=$((kept + 1))
done < <(find "$work/image" -type f -print0 | sort -z)
echo "web-pictures: $reduced pictures reduced to a palette, $kept kept as they were"
"$pack" "$work/image" "$out"
