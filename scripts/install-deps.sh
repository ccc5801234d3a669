#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need, skipping what is there.
set -euo pipefail
PKGS=(
  build-essential make cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libepoxy-dev libjpeg62-turbo-dev
  libenet-dev libsimpleini-dev nlohmann-json3-dev
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0
  lame sox fonts-liberation fonts-ferrite-core
  zlib1g-dev
  libpng-dev
  clang libclang-rt-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  desktop-file-utils dpkg-dev file
  libx11-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
