# Sourced (not run) by the builds that compile libraries from Debian's
# source packages (./web.sh, scripts/win-build.sh): adds a deb-src twin of
# every deb line of the running suite when apt knows no source packages yet.
#   . scripts/lib/deb-src.sh
#   ensure_deb_src || echo "no source packages"
# Returns 1 when apt still cannot name libsdl2's source afterwards.
ensure_deb_src() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee /etc/apt/sources.list.d/korvane-deb-src.sources >/dev/null
    else
      grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
        $sudo tee /etc/apt/sources.list.d/korvane-deb-src.list >/dev/null
    fi
    $sudo apt-get update -qq
  fi
  apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'
}
