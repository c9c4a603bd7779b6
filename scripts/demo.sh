#!/usr/bin/env bash
# Installs, builds and creates an embedded demo database (a plain file, no server) in
# demo/, with the connection definition for it, then runs the main job on it: with a
# display the window opens (press 現有數校正); without one the console front end
# checks the drift, corrects it and checks again.
#   scripts/demo.sh [--fresh] [--window|--batch]
set -euo pipefail
cd "$(dirname "$0")/.."

fresh=0 mode=auto
for a in "$@"; do
  case "$a" in
    --fresh) fresh=1 ;;
    --window) mode=window ;;
    --batch) mode=batch ;;
    *) echo "usage: $0 [--fresh] [--window|--batch]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null

demo=$(pwd)/demo
db=$demo/vornel-demo.fdb
if ((fresh)) || [ ! -f "$db" ]; then
  rm -rf "$demo"
  mkdir -p "$demo"
  # Embedded engine: its own lock folder, so a test server's locks never mix in.
  export FIREBIRD_LOCK=$demo/lock
  mkdir -p "$FIREBIRD_LOCK"
  {
    echo "CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET NONE;"
    cat tests/fixtures/schema.sql
    # Chinese texts reach the database as Big5 bytes.
    iconv -f UTF-8 -t CP950 scripts/demo/demo-data.sql
    echo "COMMIT;"
  } >"$demo/create.sql"
  # From a file: isql's interactive input would drop the Big5 bytes.
  isql-fb -q -user SYSDBA -i "$demo/create.sql" >/dev/null
  rm -f "$demo/create.sql"
  (umask 077
   cat >"$demo/dbxconnections.ini" <<INI
[Kestrune]
DriverName=Interbase
Database=$db
RoleName=RoleName
User_Name=SYSDBA
Password=
ServerCharSet=
SQLDialect=3
BlobSize=-1
CommitRetain=False
WaitOnLocks=True
ErrorResourceFile=
LocaleCode=0000
Interbase TransIsolation=ReadCommited
Trim Char=False
INI
  )
  echo "demo database: $db"
fi
export FIREBIRD_LOCK=$demo/lock
export VORNEL_CONNECTIONS=$demo/dbxconnections.ini

if [ "$mode" = auto ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then mode=window; else mode=batch; fi
fi
if [ "$mode" = window ]; then
  exec build/app/Vornel
fi
if [ ! -x build/batch/vornel-batch ]; then
  echo "no display: start the window with QT_QPA_PLATFORM=offscreen build/app/Vornel T100 -a" >&2
  exec env QT_QPA_PLATFORM=offscreen build/app/Vornel T100 -a
fi
set +e
echo "== drift before the correction"
build/batch/vornel-batch --check
echo "== correction"
build/batch/vornel-batch correct --yes  # the drift was shown just above
status=$?
echo "== drift after the correction"
build/batch/vornel-batch --check
exit $status
