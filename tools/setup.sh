#!/usr/bin/env bash
# Installs what the build needs on Debian 12 and fetches the Lua 5.1 and luabind sources the
# build compiles itself. Safe to run again: it installs only what is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
thirdparty="$root/third_party/src"

# xfonts-base: the X core fonts SDL draws its message boxes with; without them every box fails.
# openbox: the window manager the full-screen toggle test runs its real window under.
packages=(
  build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev libjpeg-dev libvorbisidec-dev
  libmpg123-dev libopenmpt-dev libopenjp2-7-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  fonts-dejavu-extra fonts-liberation
  libboost-dev libboost-thread-dev libboost-date-time-dev libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev xvfb xauth dpkg-dev
  xfonts-base openbox
  libvorbis-dev libgif-dev libmp3lame-dev libexpat1-dev
  libcairo2-dev
  lld
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

need_sources=0
[ -d "$thirdparty/lua5.1" ] || need_sources=1
[ -d "$thirdparty/luabind" ] || need_sources=1

if [ ${#missing[@]} -gt 0 ] || [ $need_sources -eq 1 ]; then
  # apt-get source needs deb-src entries for the suites the machine already uses.
  if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        | $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
      grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
        | $sudo tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    fi
  fi
  $sudo apt-get update -qq
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

fetch_source() { # package, folder name
  local pkg=$1 dest="$thirdparty/$2"
  [ -d "$dest" ] && return 0
  local tmp; tmp=$(mktemp -d)
  (cd "$tmp" && apt-get source -qq "$pkg" >/dev/null)
  local dir; dir=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$dir" ] || { echo "apt-get source $pkg gave no folder" >&2; exit 1; }
  mkdir -p "$thirdparty"
  mv "$dir" "$dest"
  rm -rf "$tmp"
}
fetch_source lua5.1 lua5.1
fetch_source luabind luabind
echo "Dependencies ready."
