#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Usage: scripts/deps.sh [build|test|fuzz]
set -euo pipefail

build_pkgs=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev
  libcurl4-openssl-dev libxcb1-dev libxcb-damage0-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libgl-dev
)
# The tests make MP3 files with python3 (a WAV) and lame, run the programs' windows under
# Xvfb (cut into monitors by xrandr) with a window manager (openbox; icewm for a browser's
# pop-ups) and a tray, and start real servers on the loopback range; strace holds a program at
# a chosen system call. Tarnbell's tray benchmark runs its clock fast with
# libfaketime (faketime).
test_pkgs=(
  lame python3 fonts-dejavu-core
  xvfb x11-xserver-utils openbox icewm x11-utils xdotool wmctrl trayer imagemagick
  dovecot-pop3d nginx python3-pyftpdlib tinyproxy
  curl wget chromium firefox-esr strace faketime
)
# The sanitizer build of the tests and the fuzz targets are built with clang, which compiles
# the instrumented code faster than g++; libclang-rt-dev holds its sanitizer and libFuzzer
# runtimes, and llvm the llvm-symbolizer that names the frames of their reports.
clang_pkgs=(clang libclang-rt-dev llvm)

wanted=("${build_pkgs[@]}")
case "${1:-build}" in
  test) wanted+=("${test_pkgs[@]}" "${clang_pkgs[@]}") ;;
  fuzz) wanted+=("${clang_pkgs[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
