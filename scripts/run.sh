#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the programs.
# Usage: scripts/run.sh [corvalen|swatwing|tarnbell] [ARGS]  (corvalen when the first
# argument is an option or missing). Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
program=corvalen
case "${1:-}" in
  corvalen|swatwing|tarnbell) program="$1"; shift ;;
esac
bash scripts/deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build --target "$program"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if [ "$program" = swatwing ]; then
    echo "swatwing watches the windows of your desktop: start it on your display." >&2
    exit 1
  fi
  command -v xvfb-run >/dev/null || bash scripts/deps.sh test
  echo "No display: starting $program under Xvfb (xvfb-run)." >&2
  exec xvfb-run -a build/bin/"$program" "$@"
fi
exec build/bin/"$program" "$@"
