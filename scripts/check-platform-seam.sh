#!/usr/bin/env bash
# Game logic must never reach SDL directly: only src/platform may include it,
# so the whole game runs headless in tests.
set -euo pipefail
cd "$(dirname "$0")/.."
offenders=$(grep -rlE '#include[[:space:]]*[<"](SDL|SDL2/)' src --include='*.cpp' --include='*.h' | grep -v '^src/platform/' || true)
if [ -n "$offenders" ]; then
  echo "SDL included outside src/platform:"
  echo "$offenders"
  exit 1
fi
echo "platform seam intact"
