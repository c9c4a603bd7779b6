#!/usr/bin/env bash
# Renders the window under a virtual X server and writes a PNG of the screen.
#   screenshot.sh OUTPUT.png [CONNECTION_DEFINITION_FILE] [PROGRAM_ARGUMENTS...]
# The program is build/app/Vornel unless VORNEL_BIN names another. It runs for
# VORNEL_SCREENSHOT_DELAY seconds (default 2) before the picture is taken, then ends.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# < 1)); then
  echo "usage: $0 OUTPUT.png [CONNECTION_DEFINITION_FILE] [PROGRAM_ARGUMENTS...]" >&2
  exit 2
fi
output=$(realpath -m "$1")
shift
if (($# > 0)); then
  export VORNEL_CONNECTIONS=$(realpath "$1")
  shift
fi
program=${VORNEL_BIN:-build/app/Vornel}
delay=${VORNEL_SCREENSHOT_DELAY:-2}
[ -x "$program" ] || { echo "no program at $program; build first" >&2; exit 1; }

# A display number nobody uses.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done

Xvfb ":$display" -screen 0 640x400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
program_pid=
cleanup() {
  # The program first, so that it does not outlive its display. The database client
  # library takes SIGTERM for itself (it drops the connection and the program reports
  # that), so end it with SIGKILL.
  if [ -n "$program_pid" ]; then
    kill -KILL "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$program" "$@" &
program_pid=$!
sleep "$delay"
# VORNEL_SCREENSHOT_CLICK="x,y" clicks that point of the window (caption bar included),
# for instance the on-hand button, then waits VORNEL_SCREENSHOT_AFTER seconds.
if [ -n "${VORNEL_SCREENSHOT_CLICK:-}" ]; then
  window=$(DISPLAY=":$display" xdotool search --pid "$program_pid" | tail -1)
  DISPLAY=":$display" xdotool mousemove --window "$window" "${VORNEL_SCREENSHOT_CLICK%,*}" "${VORNEL_SCREENSHOT_CLICK#*,}" click 1
  sleep "${VORNEL_SCREENSHOT_AFTER:-10}"
fi
if ! kill -0 "$program_pid" 2>/dev/null; then
  echo "the program ended before the picture was taken" >&2
fi
DISPLAY=":$display" import -window root "$output"
echo "wrote $output"
