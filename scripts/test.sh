#!/usr/bin/env bash
# Builds and runs every test against the test server (scripts/firebird-server.sh start).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure -j2 --timeout 600
