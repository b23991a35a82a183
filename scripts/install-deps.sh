#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; installs only
# what is missing, so a second run does nothing.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev
  libavcodec-extra libavcodec-dev libavformat-dev libavutil-dev
  libswscale-dev libswresample-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg dvdauthor genisoimage mjpegtools lsdvd
  clang libclang-rt-14-dev
  python3
  # The boxes' test under a real X server: Xvfb, and XTest to press keys;
  # libxcb's headers let a box ask the server which keys are down.
  xvfb libx11-dev libxtst-dev libxcb1-dev
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
