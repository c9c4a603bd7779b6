#!/usr/bin/env bash
# Starts or stops a Firebird 3 server for tests, listening on 127.0.0.1 only.
#   firebird-server.sh start|stop|status
# The SYSDBA password comes from VORNEL_TEST_SYSDBA_PASSWORD (test default below).
set -euo pipefail

: "${VORNEL_TEST_SYSDBA_PASSWORD:=vornel-test}"
conf=/etc/firebird/3.0/firebird.conf
security=/var/lib/firebird/3.0/system/security3.fdb
pidfile=/run/vornel-firebird.pid

login_works() {
  fbsvcmgr 127.0.0.1:service_mgr -user SYSDBA -password "$VORNEL_TEST_SYSDBA_PASSWORD" \
    -info_server_version >/dev/null 2>&1
}

running() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

start() {
  if running; then echo "firebird already running"; return 0; fi
  # Nothing but the loopback address may reach the test server.
  if grep -q '^RemoteBindAddress' "$conf"; then
    sed -i 's/^RemoteBindAddress.*/RemoteBindAddress = 127.0.0.1/' "$conf"
  else
    echo 'RemoteBindAddress = 127.0.0.1' >>"$conf"
  fi
  # A server started by the package's init script would hold the port.
  service firebird3.0 stop >/dev/null 2>&1 || true
  pkill -x firebird >/dev/null 2>&1 || true
  # Set the known password through the embedded engine while no server runs;
  # run as the firebird user so lock files stay usable by the server.
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" \
      "${VORNEL_TEST_SYSDBA_PASSWORD//\'/\'\'}" |
    runuser -u firebird -- isql-fb -q -user SYSDBA "$security" >/dev/null
  start-stop-daemon --start --background --make-pidfile --pidfile "$pidfile" \
    --chuid firebird --exec /usr/sbin/firebird
  for _ in $(seq 1 100); do
    if login_works; then echo "firebird started on 127.0.0.1"; return 0; fi
    sleep 0.1
  done
  echo "firebird did not accept a login" >&2
  return 1
}

stop() {
  if running; then
    start-stop-daemon --stop --pidfile "$pidfile" --retry 10 >/dev/null || true
  fi
  rm -f "$pidfile"
  echo "firebird stopped"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) if running && login_works; then echo running; else echo stopped; exit 1; fi ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
