#!/usr/bin/env bash
# Builds and runs every test against the Firebird 3.0 test server
# (scripts/firebird-server.sh start), then the same tests against the Firebird 5.0 test
# server when its tree is beside the repository (scripts/firebird5-server.sh), which it
# starts and stops again if it was not running.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

failed=()
run_leg() { # run_leg NAME SERVER PASSWORD: every test, against SERVER ("host" or "host/port")
  echo "== tests against $1 ($2)"
  if ! (cd build && VORNEL_TEST_SERVER=$2 VORNEL_TEST_SYSDBA_PASSWORD=$3 ctest --output-on-failure -j2 --timeout 600); then
    failed+=("$1")
  fi
}

run_leg "Firebird 3.0" "${VORNEL_TEST_SERVER:-127.0.0.1}" "${VORNEL_TEST_SYSDBA_PASSWORD:-vornel-test}"

if bash scripts/firebird5-server.sh available; then
  started=no
  if ! bash scripts/firebird5-server.sh status >/dev/null 2>&1; then
    bash scripts/firebird5-server.sh start
    started=yes
  fi
  # Its security database knows this password only; the fault harness's own server is
  # started from its tree too.
  export VORNEL_BENCH_FIREBIRD_ROOT=${VORNEL_FIREBIRD5_RUN:-/tmp/vornel-fb5}/firebird5
  run_leg "Firebird 5.0" "127.0.0.1/${VORNEL_FIREBIRD5_PORT:-3055}" vornel-test
  unset VORNEL_BENCH_FIREBIRD_ROOT
  [ "$started" = no ] || bash scripts/firebird5-server.sh stop
else
  echo "== SKIPPED the tests against Firebird 5.0: no Firebird 5.0 test server beside the repository" \
    "(../shared/firebird5, or VORNEL_FIREBIRD5)"
fi

if ((${#failed[@]})); then
  echo "tests failed against: ${failed[*]}" >&2
  exit 1
fi
echo "tests passed against Firebird 3.0$(bash scripts/firebird5-server.sh available && echo ' and 5.0')"
