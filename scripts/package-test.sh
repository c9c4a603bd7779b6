#!/usr/bin/env bash
# Builds the Debian package into build/, installs it with apt-get, runs the installed
# programs against a fresh database on the test server (scripts/firebird-server.sh start),
# checks the manual pages and lintian, and removes the package again. Runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."

: "${VORNEL_TEST_SYSDBA_PASSWORD:=vornel-test}"
server=${VORNEL_TEST_SERVER:-127.0.0.1}
export DEBIAN_FRONTEND=noninteractive
name=vornel-package-test

passes=0
failures=0
check() { # check WHAT COMMAND...: runs it and reports
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passes=$((passes + 1))
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
status_of() { # status_of VARIABLE COMMAND...: the command's exit status, without stopping
  local -n into=$1
  shift
  set +e
  "$@"
  into=$?
  set -e
}

apt_get() { # apt-get, its chatter shown only when it fails
  local log
  log=$(mktemp)
  if ! apt-get -y -qq "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

bash scripts/firebird-server.sh status >/dev/null ||
  { echo "the test server is not running: bash scripts/firebird-server.sh start" >&2; exit 1; }

bash scripts/build.sh >/dev/null
rm -f build/vornel_*.deb
if ! cmake --build build --target package >build/package.log 2>&1; then
  cat build/package.log >&2
  exit 1
fi
deb=$(echo build/vornel_*.deb)
echo "package: $deb"

work=$(mktemp -d /tmp/vornel-package-test.XXXXXX)
mkdir "$work/db" "$work/reports"
# The server runs as its own user and creates the database file.
chmod 0711 "$work"
chmod 0777 "$work/db"
database=$server:$work/db/$name.fdb
password_literal=${VORNEL_TEST_SYSDBA_PASSWORD//\'/\'\'}
etc_created=0
[ -d /etc/vornel ] || etc_created=1
system_definition_ours=0

cleanup() {
  set +e
  printf "CONNECT '%s' USER 'SYSDBA' PASSWORD '%s';\nDROP DATABASE;\n" \
    "$database" "$password_literal" >"$work/drop.sql"
  isql-fb -q -i "$work/drop.sql" >/dev/null 2>&1
  rm -rf "$work"
  rm -f "/etc/vornel/$name.ini"
  ((system_definition_ours)) && rm -f /etc/vornel/dbxconnections.ini
  ((etc_created)) && rmdir /etc/vornel 2>/dev/null
  if dpkg-query -W -f='${Status}' vornel 2>/dev/null | grep -q "install ok installed"; then
    apt_get remove vornel
  fi
}
trap cleanup EXIT

# The demo's drifted store, its Chinese texts as Big5; isql reads them intact from a file.
{
  printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD '%s' DEFAULT CHARACTER SET NONE;\n" \
    "$database" "$password_literal"
  cat tests/fixtures/schema.sql
  iconv -f UTF-8 -t CP950 scripts/demo/demo-data.sql
  echo "COMMIT;"
} >"$work/create.sql"
isql-fb -q -i "$work/create.sql" >/dev/null

apt_get install "./$deb"
check "package installed" bash -c "dpkg-query -W -f='\${Status}' vornel | grep -q 'install ok installed'"

# The installed example, filled in; it holds a password, so owner-only.
definition=$work/dbxconnections.ini
(umask 077
 while IFS= read -r line; do
   case $line in
     Database=*) line=Database=$database ;;
     Password=*) line=Password=$VORNEL_TEST_SYSDBA_PASSWORD ;;
   esac
   printf '%s\n' "$line"
 done </usr/share/doc/vornel/dbxconnections.ini.example >"$definition")
for program in /usr/bin/Vornel /usr/bin/vornel-batch; do
  check "$program finds all its libraries" bash -c "! ldd $program | grep -q 'not found'"
done

status_of status /usr/bin/vornel-batch --connections "$definition" --check --format csv \
  >"$work/drift.csv" 2>"$work/drift.err"
check "installed vornel-batch --check finds the drift (exit status 3, was $status)" test "$status" = 3
check "the drift report lists T100 in A01: stored 91, recomputed 112" \
  grep -q '^T100,STORE_QTY,A01,NOW_QTY,91,112,21' "$work/drift.csv"
head -3 "$work/drift.csv"
cat "$work/drift.err"

# The installed lookup: /etc/vornel/dbxconnections.ini when nothing else names a file.
if [ -e /etc/vornel/dbxconnections.ini ]; then
  echo "skipped: /etc/vornel/dbxconnections.ini exists already and stays untouched"
else
  install -d -m 755 /etc/vornel
  system_definition_ours=1
  install -m 600 "$definition" /etc/vornel/dbxconnections.ini
  status_of status env -u VORNEL_CONNECTIONS /usr/bin/vornel-batch --check >/dev/null
  check "vornel-batch reads /etc/vornel/dbxconnections.ini (exit status 3, was $status)" \
    test "$status" = 3
  rm -f /etc/vornel/dbxconnections.ini
  system_definition_ours=0
fi

# What the nightly unit runs: its report and the line it logs.
install -d -m 755 /etc/vornel
install -m 600 "$definition" "/etc/vornel/$name.ini"
status_of status env STATE_DIRECTORY="$work/reports" JOURNAL_STREAM=8:1 \
  /usr/lib/vornel/scheduled-run check "$name" >"$work/run.log" 2>"$work/run.err"
cat "$work/run.log"
check "scheduled check ends with the drift status 3 (was $status)" test "$status" = 3
check "scheduled check writes the report as NAME-YYYYMMDD.csv" \
  cmp -s "$work/reports/$name-"[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9].csv "$work/drift.csv"
check "scheduled check logs the drift as a warning" grep -q '^<4>.*drift found (exit status 3)' "$work/run.log"
chmod 644 "/etc/vornel/$name.ini"
status_of status /usr/lib/vornel/scheduled-run check "$name" >"$work/run.log"
check "scheduled check refuses a definition others may read (exit status 1, was $status)" \
  bash -c "test $status = 1 && grep -q 'may be read by others than its owner' '$work/run.log'"
if command -v systemd-analyze >/dev/null; then
  units=()
  for unit in vornel-check@ vornel-correct@; do
    units+=("/usr/lib/systemd/system/${unit}$name.service" "/usr/lib/systemd/system/${unit}$name.timer")
  done
  check "systemd accepts the units" systemd-analyze verify "${units[@]}"
fi

# The installed window corrects one product by itself and ends.
status_of status env VORNEL_CONNECTIONS="$definition" QT_QPA_PLATFORM=offscreen \
  timeout 120 /usr/bin/Vornel T100 -a >/dev/null 2>&1
check "installed Vornel T100 -a ends with exit status 0 (was $status)" test "$status" = 0
status_of status /usr/bin/vornel-batch --connections "$definition" --check T100 >/dev/null
check "T100 has no drift left (exit status 0, was $status)" test "$status" = 0

check "man -w vornel-batch" man -w vornel-batch
check "man -w vornel" man -w vornel

echo "lintian:"
check "lintian reports no errors" lintian --fail-on error "$deb"

apt_get remove vornel
check "package removed" bash -c \
  "! dpkg-query -W -f='\${Status}' vornel 2>/dev/null | grep -q 'install ok installed'"
check "no installed program left" bash -c '! [ -e /usr/bin/vornel-batch ] && ! [ -e /usr/bin/Vornel ]'
check "no manual page left" bash -c '! man -w vornel-batch 2>/dev/null'

if ((failures)); then
  echo "package test: $failures of $((passes + failures)) checks failed" >&2
  exit 1
fi
echo "package test: all $passes checks passed"
