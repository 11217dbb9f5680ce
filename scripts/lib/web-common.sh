# Sourced (not run) by the scripts that check the browser build in build-web/
# (./web.sh makes it): what they do when that build is not there. Without
# --skip-missing a missing build is an error (status 2); with it the script
# says what it left untested and exits 0, for runs on a machine that cannot
# build the page.
#   . scripts/lib/web-common.sh
#   web_skip_missing_flag "$@"
#   shift "$web_skip_missing"
#   [ -f build-web/FILE ] || web_build_missing NAME build-web/FILE "WHAT WAS NOT DONE"

# Sets web_skip_missing to 1 when the first argument is --skip-missing, else
# 0; the caller shifts that many arguments off (a function cannot).
web_skip_missing_flag() {
  web_skip_missing=0
  if [ "${1:-}" = "--skip-missing" ]; then
    web_skip_missing=1
  fi
}

# The browser build is missing (FILE names the part looked for): skipped with
# a line on stdout, or named on stderr as NAME's error.
#   web_build_missing NAME FILE WHAT
web_build_missing() {
  if [ "${web_skip_missing:-0}" -eq 1 ]; then
    echo "SKIPPED: no browser build ($2; ./web.sh makes it), so $3"
    exit 0
  fi
  echo "$1: $2 is missing: run ./web.sh" >&2
  exit 2
}
