#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the programs.
# Usage: scripts/run.sh [corvalen|swatwing|tarnbell] [ARGS]  (corvalen when the first
# argument is an option or missing). Extra arguments go to the program.
# Without a display Corvalen and Tarnbell run on a private Xvfb display with a window manager
# and a tray, which end after the program.
set -euo pipefail
cd "$(dirname "$0")/.."
program=corvalen
case "${1:-}" in
  corvalen|swatwing|tarnbell) program="$1"; shift ;;
esac
bash scripts/deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build --target "$program"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/"$program" "$@"
fi
if [ "$program" = swatwing ]; then
  echo "swatwing watches the windows of your desktop: start it on your display." >&2
  exit 1
fi
for tool in Xvfb openbox trayer import; do
  command -v "$tool" >/dev/null || { bash scripts/deps.sh test; break; }
done

# The display runs in a session of its own (scripts/xdisplay.sh) and ends only once this
# process has: the program, which takes the script's place below, is then all that Ctrl+C, a
# hang-up of the terminal or a signal to the script or its process group reaches, and it keeps
# its display while it saves on its stop.
if ! read -r display < <(setsid bash scripts/xdisplay.sh "$$" </dev/null); then
  exit 1 # xdisplay.sh has said why
fi
export DISPLAY=$display

name="$(tr '[:lower:]' '[:upper:]' <<<"${program:0:1}")${program:1}"
echo "No display: $name runs under Xvfb on $DISPLAY" >&2
echo "Screenshot: import -window root -display $DISPLAY shot.png" >&2
exec build/bin/"$program" "$@"
