# Sourced (not run) by the scripts that check that another build of
# korvane-sim plays as the desktop one does (scripts/web-replays.sh for the
# browser's, scripts/win-test.sh for Windows'). The caller sets:
#   native_sim=(COMMAND...)   the desktop korvane-sim
#   other_sim=(COMMAND...)    the other build's, run the same way
#   other_name=NAME           what the messages call it ("wasm", "Windows")
#   out=DIR                   a scratch folder it owns
#   game=DIR                  the desktop build's game folder
# then calls compare_replays REPLAY... and compare_bot_game BOT, each of
# which prints a line per run and returns 1 when any run played otherwise.

# Every run plays in a game folder of its own that links to the data and
# starts with no rankings: a run that ends writes its score into save/, and
# the next run's title would show it.
fresh_game() {
  local dir="$out/game-$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  for item in edit image.kpk sound.kpk bgm.kpk; do
    ln -s "$(cd "$game" && pwd)/$item" "$dir/$item"
  done
  echo "$dir"
}

# The full state after every frame, lists included, must be the same.
compare_replays() {
  local status=0 replay name native_pid native_status other_status frames first
  for replay in "$@"; do
    name="$(basename "$replay" .kvr)"
    # The two builds play side by side, one on each core.
    set +e
    "${native_sim[@]}" --game "$(fresh_game "$name-native")" --replay "$replay" --frames 1000000 --dump-every 1 \
      --dump-lists >"$out/$name.native" 2>"$out/$name.native.err" &
    native_pid=$!
    "${other_sim[@]}" --game "$(fresh_game "$name-other")" --replay "$replay" --frames 1000000 \
      --dump-every 1 --dump-lists >"$out/$name.other" 2>"$out/$name.other.err"
    other_status=$?
    wait "$native_pid"
    native_status=$?
    set -e
    frames=$(wc -l <"$out/$name.native")
    if [ "$native_status" -ne "$other_status" ]; then
      echo "FAIL $name: status $native_status natively, $other_status in $other_name"
      tail -n 3 "$out/$name.other.err"
      status=1
    elif ! cmp -s "$out/$name.native" "$out/$name.other"; then
      first=$(cmp "$out/$name.native" "$out/$name.other" | awk '{print $NF}' || true)
      echo "FAIL $name: the states part at dump line $first of $frames"
      diff <(sed -n "${first}p" "$out/$name.native" | tr ',' '\n') \
        <(sed -n "${first}p" "$out/$name.other" | tr ',' '\n') | head -n 10
      status=1
    else
      echo "ok   $name: $frames frames alike (status $native_status)"
    fi
  done
  return "$status"
}

# One short hash per line: a full game's dumps with lists would fill the disk.
hash_lines() {
  python3 -c 'import sys, hashlib
for line in sys.stdin.buffer:
    sys.stdout.write(hashlib.blake2b(line, digest_size=8).hexdigest() + "\n")'
}

# A bot's full game (all three stages): BOT plays it and writes the keys it
# held, both korvane-sims play those keys from the title's Start with the
# bot's seed, and a hash of every frame's full state is compared.
compare_bot_game() {
  local bot="$1" seed=1 bot_status frames native_pid native_status other_status lines first
  set +e
  "$bot" --game "$game" --seed "$seed" --record-keys "$out/bot.keys" >"$out/bot.json" 2>"$out/bot.err"
  bot_status=$?
  set -e
  # A bot that runs over a stage's limit still played a game worth comparing.
  if [ "$bot_status" -gt 1 ] || [ ! -s "$out/bot.keys" ]; then
    echo "FAIL bot: korvane-bot --seed $seed gave status $bot_status and no keys"
    tail -n 3 "$out/bot.err"
    return 1
  fi
  frames=$(awk -F'[- ]' '{ if ($2 + 0 > n) n = $2 + 0; if ($1 + 0 > n) n = $1 + 0 } END { print n + 600 }' "$out/bot.keys")
  set +e
  (
    "${native_sim[@]}" --game "$(fresh_game bot-native)" --start --seed "$seed" --input "$out/bot.keys" \
      --frames "$frames" --dump-every 1 --dump-lists 2>"$out/bot.native.err" | hash_lines >"$out/bot.native"
    exit "${PIPESTATUS[0]}"
  ) &
  native_pid=$!
  "${other_sim[@]}" --game "$(fresh_game bot-other)" --start --seed "$seed" --input "$out/bot.keys" \
    --frames "$frames" --dump-every 1 --dump-lists 2>"$out/bot.other.err" | hash_lines >"$out/bot.other"
  other_status=${PIPESTATUS[0]}
  wait "$native_pid"
  native_status=$?
  set -e
  lines=$(wc -l <"$out/bot.native")
  if [ "$native_status" -ne 0 ] || [ "$other_status" -ne 0 ]; then
    echo "FAIL bot game: status $native_status natively, $other_status in $other_name"
    tail -n 3 "$out/bot.native.err" "$out/bot.other.err"
    return 1
  elif [ "$lines" -lt 1000 ]; then
    echo "FAIL bot game: only $lines frames played"
    return 1
  elif ! cmp -s "$out/bot.native" "$out/bot.other"; then
    first=$(cmp "$out/bot.native" "$out/bot.other" | awk '{print $NF}' || true)
    echo "FAIL bot game (seed $seed): the states part at frame $first of $lines" \
      "(korvane-sim --start --seed $seed --input KEYS --frames $first --dump-every 1 --dump-lists shows it)"
    return 1
  fi
  echo "ok   bot game (seed $seed, $(grep -c . "$out/bot.json") stages): $lines frames alike, hashed"
}
