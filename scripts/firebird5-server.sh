#!/usr/bin/env bash
# The Firebird 5.0 test server beside the repository (../shared/firebird5), on 127.0.0.1 only:
#   firebird5-server.sh start|stop|status|available
# Port and folder: VORNEL_FIREBIRD5_PORT (3055), VORNEL_FIREBIRD5_RUN (/tmp/vornel-fb5). Its
# SYSDBA password is vornel-test. `available` says whether the server's tree is there.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tree=${VORNEL_FIREBIRD5:-$repo/../shared/firebird5}
port=${VORNEL_FIREBIRD5_PORT:-3055}
run=${VORNEL_FIREBIRD5_RUN:-/tmp/vornel-fb5}

case "${1:-}" in
  available) [ -x "$tree/server.sh" ] ;;
  start) "$tree/server.sh" start "$port" "$run" ;;
  stop) [ -x "$tree/server.sh" ] && "$tree/server.sh" stop "$run" || true ;;
  status) "$tree/server.sh" status "$run" ;;
  *) echo "usage: $0 start|stop|status|available" >&2; exit 2 ;;
esac
