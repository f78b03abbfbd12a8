#!/usr/bin/env bash
# A private X display for scripts/run.sh: Xvfb, openbox as its window manager and trayer as
# its tray. Prints the display's name (":N") once it is up, and keeps it until the process PID
# has ended; then it ends them and removes its files.
# Usage: scripts/xdisplay.sh PID
# run.sh starts it in a session of its own (setsid): neither a hang-up of run.sh's terminal nor
# a signal to run.sh's process group reaches the display, which the program needs while it
# saves on its stop.
set -euo pipefail
watched=$1

# The process's start time (clock ticks since boot), which with its id names that one process,
# as ids are used again; empty once the process has ended, also while it waits to be reaped.
start_time() {
  local stat fields
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  # The fields after the name, which stands in parentheses and may hold anything.
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[0]}" = Z ] || echo "${fields[19]}"
}
watched_start=$(start_time "$watched")
[ -n "$watched_start" ] || exit 1

work=$(mktemp -d)
pids=()
stop() {
  kill "${pids[@]}" 2>/dev/null || true
  # openbox can miss a SIGTERM that comes just as it goes to wait for events; it ends anyway
  # once the server has gone. What still runs after 5 s is killed.
  for _ in $(seq 50); do
    [ -n "$(jobs -pr)" ] || break
    sleep 0.1
  done
  # shellcheck disable=SC2046 # one process id per word
  kill -KILL $(jobs -pr) 2>/dev/null || true
  wait
  rm -rf "$work"
}
trap stop EXIT

# Xvfb picks a free display and writes its number to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
trayer --edge bottom --SetDockType true --SetPartialStrut true --height 24 \
  >"$work/trayer.log" 2>&1 &
pids+=($!)

echo "$DISPLAY"
# From here on nothing is said, and the run's terminal or pipes are not held past its end.
exec >/dev/null 2>&1
while [ "$(start_time "$watched")" = "$watched_start" ]; do
  sleep 0.5
done
