#!/usr/bin/env bash
# A real window run that loses its window or its display must end as a close
# does, with the run's replay written and playable. One case per way of
# losing it:
#   destroy  another client destroys the window (an X error for the game)
#   kill     another client closes the game's connection (xdotool windowkill)
#   server   the X server goes away
# Usage: window_loss.sh CASE SIM GAME_DIR X_WINDOW_TOOL WORK_DIR
set -u
case_name=$1 sim=$2 game=$3 tool=$4 work=$5
mkdir -p "$work"
cd "$work" || exit 1
rm -f run.kvr sim.err sim.out ft.txt displayfd

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>displayfd >/dev/null 2>&1 &
xvfb=$!
stop() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
for _ in $(seq 100); do [ -s displayfd ] && break; sleep 0.1; done
[ -s displayfd ] || { echo "Xvfb did not start"; stop; exit 1; }
export DISPLAY=":$(head -n 1 displayfd)"

printf '1-100000 shot\n150-200 down\n' > in.txt
SDL_AUDIODRIVER=dummy "$sim" --game "$game" --window --practice 1 --seed 5 --input in.txt \
  --frames 100000 --record run.kvr --frame-times ft.txt >sim.out 2>sim.err &
sim_pid=$!
# Let the run get well under way, past its first kills: 600 frames.
for _ in $(seq 900); do
  [ "$(cat ft.txt 2>/dev/null | wc -l)" -gt 600 ] && break
  sleep 0.1
done
[ "$(cat ft.txt 2>/dev/null | wc -l)" -gt 600 ] || { echo "the run did not start"; cat sim.err; kill "$sim_pid"; stop; exit 1; }

case $case_name in
  destroy|kill) "$tool" "$case_name" Korvane || { echo "no Korvane window"; kill "$sim_pid"; stop; exit 1; } ;;
  server) stop ;;
esac
status=timeout
for _ in $(seq 100); do
  if ! kill -0 "$sim_pid" 2>/dev/null; then wait "$sim_pid"; status=$?; break; fi
  sleep 0.1
done
[ "$status" = timeout ] && kill "$sim_pid"
stop
cat sim.err
echo "exit status: $status"
[ "$status" = 0 ] || { echo "FAIL: the run did not end with status 0"; exit 1; }
[ -s run.kvr ] || { echo "FAIL: no replay was written"; exit 1; }
"$sim" --game "$game" --replay run.kvr > play.txt 2>&1
cat play.txt
grep -q '"matches":true' play.txt || { echo "FAIL: the replay does not play as recorded"; exit 1; }
grep -q '"finalScore":0,' play.txt && { echo "FAIL: the run scored nothing, so the replay shows little"; exit 1; }
echo "PASS: replay written and playable"
