#!/usr/bin/env bash
# Each folder of src/ may include only the folders below it in this order,
# so the game's layers never loop and nothing under the scenes reaches up:
#   platform -> core -> assets -> enemies -> data -> world -> play -> online -> view -> app
# The score server (server/) stands beside the tools on the engine: it may
# use every folder up to play/ and the API header in online/, never the
# scenes (view/, app/).
set -euo pipefail
cd "$(dirname "$0")/.."
order=(platform core assets enemies data world play online view app)
rank() {
  local i
  for i in "${!order[@]}"; do
    if [ "${order[$i]}" = "$1" ]; then
      echo "$i"
      return
    fi
  done
  echo -1
}
# Every include of a src folder, as "file:folder", whether written "world/x.h"
# or <world/x.h>. An angle-bracket path counts only when it starts with one
# of the folders: <sys/stat.h> and <boost/...> are the system's.
folder_includes() {
  { grep -rHoE '#include[[:space:]]*"[a-z_]+/' "$@" || true; } |
    sed -E 's/:#include[[:space:]]*"([a-z_]+)\//:\1/'
  { grep -rHoE '#include[[:space:]]*<[a-z_]+/' "$@" || true; } |
    sed -E 's/:#include[[:space:]]*<([a-z_]+)\//:\1/' |
    while IFS=: read -r file target; do
      if [ "$(rank "$target")" -ge 0 ]; then
        echo "$file:$target"
      fi
    done
}
status=0
for dir in "${order[@]}"; do
  mine=$(rank "$dir")
  while IFS=: read -r file target; do
    [ -z "$file" ] && continue
    theirs=$(rank "$target")
    if [ "$target" != "$dir" ] && { [ "$theirs" -lt 0 ] || [ "$theirs" -gt "$mine" ]; }; then
      echo "layer break: $file includes $target/ (src/$dir may use only ${order[*]:0:$mine})"
      status=1
    fi
  done < <(folder_includes "src/$dir")
done
for extra in src/*/; do
  name=$(basename "$extra")
  if [ "$(rank "$name")" -lt 0 ]; then
    echo "src/$name is not in the layer order"
    status=1
  fi
done
if [ -d server ]; then
  while IFS=: read -r file target; do
    [ -z "$file" ] && continue
    if [ "$target" = view ] || [ "$target" = app ]; then
      echo "layer break: $file includes $target/ (the server stays below the scenes)"
      status=1
    fi
  done < <(folder_includes server)
  # Of the game's client the server shares the API header, nothing more.
  while IFS= read -r hit; do
    [ -z "$hit" ] && continue
    echo "layer break: $hit (the server takes only online/protocol.h from the client)"
    status=1
  done < <(grep -rHE '#include[[:space:]]*[<"]online/' server | grep -vE '[<"]online/protocol\.h[">]' || true)
fi
if [ "$status" -eq 0 ]; then
  echo "layers intact: ${order[*]}"
fi
exit "$status"
