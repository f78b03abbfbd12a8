#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the programs.
# Usage: scripts/run.sh [corvalen|swatwing|tarnbell] [ARGS]  (corvalen when the first
# argument is an option or missing). Extra arguments go to the program.
# Without a display Corvalen and Tarnbell run on a private Xvfb display with a window manager
# and a tray, which stop when the program ends.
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

work=$(mktemp -d)
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT

# Xvfb picks a free display and writes its number to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
trayer --edge bottom --SetDockType true --SetPartialStrut true --height 24 \
  >"$work/trayer.log" 2>&1 &
pids+=($!)

name="$(tr '[:lower:]' '[:upper:]' <<<"${program:0:1}")${program:1}"
echo "No display: $name runs under Xvfb on $DISPLAY" >&2
echo "Screenshot: import -window root -display $DISPLAY shot.png" >&2
status=0
build/bin/"$program" "$@" || status=$?
exit "$status"
