# Sourced (not run) by the scripts that measure the game in a window under
# Xvfb: starts a server on the first free display from :60 up.
#   . scripts/lib/xvfb.sh
#   start_xvfb NAME   (NAME, the calling script, heads its error messages)
# Sets display (":N") and xvfb_pid; the caller's cleanup kills xvfb_pid. No
# free display, or a server still not up after a second, ends the script
# with status 1.
start_xvfb() {
  display=""
  local n
  for n in $(seq 60 99); do
    if [ ! -e "/tmp/.X$n-lock" ]; then
      display=":$n"
      break
    fi
  done
  if [ -z "$display" ]; then
    echo "$1: no free X display between :60 and :99 (each has a /tmp/.X*-lock)" >&2
    exit 1
  fi
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "$1: Xvfb could not start on $display" >&2
    exit 1
  fi
}
