#!/usr/bin/env bash
# Renders a report page in headless Chromium and writes a PNG of it.
#   report-screenshot.sh REPORT.html OUTPUT.png [WIDTH [HEIGHT]]
# The page is opened from its file, offline: nothing is fetched. Default 1000 x 1400.
set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 REPORT.html OUTPUT.png [WIDTH [HEIGHT]]" >&2
  exit 2
fi
report=$(realpath "$1")
output=$(realpath -m "$2")
width=${3:-1000}
height=${4:-1400}
browser=$(command -v chromium-headless-shell || command -v chromium || true)
[ -n "$browser" ] || { echo "no headless Chromium; install chromium-headless-shell" >&2; exit 1; }
[ -f "$report" ] || { echo "no report at $report" >&2; exit 1; }

# A profile of its own, removed afterwards; root needs --no-sandbox.
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
args=(--headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$profile"
  --window-size="$width,$height" --screenshot="$output")
"$browser" "${args[@]}" "file://$report" >/dev/null 2>&1
[ -s "$output" ] || { echo "no picture was written" >&2; exit 1; }
echo "$output"
