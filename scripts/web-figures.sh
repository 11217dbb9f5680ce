#!/usr/bin/env bash
# Prints the browser build's figures, measured in headless Chromium with
# software GL (tests/web/page.mjs --figures): seconds from navigation to the
# game's first frames, frames per second and the share of late frames (more
# than 1.5 frame times apart) over 10 s on the title and in the first
# seconds of a stage 1 practice, and the page's download gzip-compressed.
set -euo pipefail
exec "$(dirname "$0")/web-page-test.sh" --figures
