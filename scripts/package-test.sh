#!/usr/bin/env bash
# Builds the Debian packages into build-package/, installs them with apt-get (the console
# part alone first, then the window), runs the installed programs against a fresh
# database on the test server (scripts/firebird-server.sh start), runs the units' command
# lines as they run them, checks the manual pages, the shell completion and lintian, and
# purges the packages again.
# Runs as root, on a machine without Vornel: it refuses to start where a Vornel is
# installed, since its purge would take that installation's journals, reports and user.
set -euo pipefail
cd "$(dirname "$0")/.."

# Before anything else: what installing and purging the package would change must not be
# there yet. The exit trap purges only what this run installed.
packages=(vornel-batch vornel)
present=()
for package in "${packages[@]}"; do
  state=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case $state in
    '' | *' not-installed') ;;
    *) present+=("the package $package ($state)") ;;
  esac
done
for path in /var/lib/vornel /var/lib/vornel-batch /etc/vornel; do
  [ -e "$path" ] && present+=("$path")
done
getent passwd vornel >/dev/null && present+=("the user vornel")
getent group vornel >/dev/null && present+=("the group vornel")
getent group vornel-reports >/dev/null && present+=("the group vornel-reports")
if ((${#present[@]})); then
  {
    echo "package test: refused: this machine has a Vornel that the test did not install:"
    printf '  %s\n' "${present[@]}"
    echo "The test installs and purges the package, which would take that one's journals,"
    echo "reports and user. Run it on a machine or container without Vornel."
  } >&2
  exit 1
fi
installed_here=()
group_made_here=no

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

bash scripts/package.sh >/dev/null
batch_deb=$(echo build-package/vornel-batch_*.deb)
batch_dbgsym=$(echo build-package/vornel-batch-dbgsym_*.ddeb)
window_deb=$(echo build-package/vornel_*.deb)
window_dbgsym=$(echo build-package/vornel-dbgsym_*.ddeb)
echo "packages: $batch_deb, $window_deb; debug symbols: $batch_dbgsym, $window_dbgsym"

work=$(mktemp -d /tmp/vornel-package-test.XXXXXX)
mkdir "$work/db" "$work/reports"
# The server runs as its own user and creates the database file.
chmod 0711 "$work"
chmod 0777 "$work/db"
database=$server:$work/db/$name.fdb
password_literal=${VORNEL_TEST_SYSDBA_PASSWORD//\'/\'\'}

cleanup() {
  set +e
  printf "CONNECT '%s' USER 'SYSDBA' PASSWORD '%s';\nDROP DATABASE;\n" \
    "$database" "$password_literal" >"$work/drop.sql"
  isql-fb -q -i "$work/drop.sql" >/dev/null 2>&1
  if [ -n "${database5:-}" ]; then
    printf "CONNECT '%s' USER 'SYSDBA' PASSWORD 'vornel-test';\nDROP DATABASE;\n" "$database5" >"$work/drop.sql"
    isql-fb -q -i "$work/drop.sql" >/dev/null 2>&1
  fi
  rm -rf "$work"
  if ((${#installed_here[@]})); then
    # No Vornel was here before: /etc/vornel holds only the test's files.
    rm -f "/etc/vornel/$name.ini" "/etc/vornel/$name.conf" /etc/vornel/dbxconnections.ini /etc/vornel/notify
    local package state left=()
    for package in "${installed_here[@]}"; do
      state=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)
      case $state in
        '' | *' not-installed') ;;
        *) left+=("$package") ;;
      esac
    done
    ((${#left[@]} == 0)) || apt_get purge "${left[@]}"
    rmdir /etc/vornel 2>/dev/null
  fi
  rm -f "/etc/systemd/system/timers.target.wants/vornel-check@$name.timer"
  [ "$group_made_here" = no ] || delgroup --system --quiet vornel-reports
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

installed() { # installed PACKAGE
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
export -f installed
# What a program's package must hold: its libraries, stripped, hardened, its symbols in
# its -dbgsym package.
check_program() { # check_program PROGRAM DBGSYM
  local program=$1 dbgsym=$2 id
  check "$program finds all its libraries" bash -c "! ldd $program | grep -q 'not found'"
  id=$(readelf -n "$program" | sed -n 's/.*Build ID: \([0-9a-f]*\)$/\1/p')
  dpkg-deb -c "$dbgsym" >"$work/dbgsym.list"
  check "$program is stripped, its symbols in ${dbgsym##*/}" bash -c \
    "file -b $program | grep -q ', stripped' && test -n '$id' &&
     grep -q '\./usr/lib/debug/\.build-id/${id:0:2}/${id:2}\.debug\$' '$work/dbgsym.list'"
  # dpkg-buildflags' hardening: PIE, full RELRO, stack protector, fortified calls.
  check "$program is built hardened" bash -c \
    "readelf -d $program | grep -q 'Flags: NOW PIE' && readelf -l $program | grep -q GNU_RELRO &&
     nm -D $program | grep -q __stack_chk_fail && nm -D $program | grep -q '_chk@'"
}

# The console part alone, as on a server without a display: no Qt.
installed_here=("${packages[@]}")
apt_get install "./$batch_deb"
check "vornel-batch installed alone" installed vornel-batch
check "vornel-batch brings no window" test ! -e /usr/bin/Vornel
check "vornel-batch depends on no Qt library" \
  bash -c "dpkg-deb -f '$batch_deb' Depends | grep -q libfbclient && ! dpkg-deb -f '$batch_deb' Depends | grep -q qt"
check "the package made the system user vornel" bash -c 'getent passwd vornel | grep -q ":/var/lib/vornel:/usr/sbin/nologin$"'
check "the package made the system group vornel-reports, vornel not in it" \
  bash -c 'getent group vornel-reports && ! id -Gn vornel | grep -qw vornel-reports'
# The reports' readers pass through vornel's home; the journals stay vornel's alone.
while read -r folder owner; do
  check "$folder is $owner" test "$(stat -c %U:%G:%a "$folder")" = "$owner"
done <<FOLDERS
/var/lib/vornel vornel:vornel-reports:750
/var/lib/vornel/journal vornel:vornel:750
/var/lib/vornel/reports vornel:vornel-reports:2750
FOLDERS
# Reports an older package wrote owner-only go to the group when the package is configured;
# a link in the folder leads root nowhere.
install -d -o vornel -g vornel -m 700 /var/lib/vornel/reports/old
install -o vornel -g vornel -m 600 /dev/null /var/lib/vornel/reports/old/store-20250101.html
install -m 600 /dev/null "$work/root-only"
ln -s "$work/root-only" /var/lib/vornel/reports/root-only.html
chown -h vornel:vornel /var/lib/vornel/reports/root-only.html
/var/lib/dpkg/info/vornel-batch.postinst configure 0.1.0
check "configuring gives an older package's reports to the group and leaves a link's target alone" test \
  "$(stat -c %G:%a /var/lib/vornel/reports/old /var/lib/vornel/reports/old/store-20250101.html "$work/root-only" |
     tr '\n' ' ')" = "vornel-reports:2750 vornel-reports:640 root:600 "
rm -rf /var/lib/vornel/reports/old /var/lib/vornel/reports/root-only.html
# A member of the group, as a web server's user would be, and an account outside it.
as_reader() { setpriv --reuid=nobody --regid=nogroup --groups=vornel-reports -- "$@"; }
as_outsider() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
export -f as_reader as_outsider
check "/etc/vornel is root's, group vornel, 0750" test "$(stat -c %U:%G:%a /etc/vornel)" = root:vornel:750

# The installed example, filled in; it holds a password, so owner-only.
definition=$work/dbxconnections.ini
(umask 077
 while IFS= read -r line; do
   case $line in
     Database=*) line=Database=$database ;;
     Password=*) line=Password=$VORNEL_TEST_SYSDBA_PASSWORD ;;
   esac
   printf '%s\n' "$line"
 done </usr/share/doc/vornel-batch/dbxconnections.ini.example >"$definition")
check_program /usr/bin/vornel-batch "$batch_dbgsym"

status_of status /usr/bin/vornel-batch --connections "$definition" --check --format csv \
  >"$work/drift.csv" 2>"$work/drift.err"
check "installed vornel-batch --check finds the drift (exit status 3, was $status)" test "$status" = 3
check "the drift report lists T100 in A01: stored 91, recomputed 112" \
  grep -q '^T100,STORE_QTY,A01,NOW_QTY,91,112,21' "$work/drift.csv"
head -3 "$work/drift.csv"
cat "$work/drift.err"

# The installed lookup: /etc/vornel/dbxconnections.ini when nothing else names a file.
install -m 600 "$definition" /etc/vornel/dbxconnections.ini
status_of status env -u VORNEL_CONNECTIONS /usr/bin/vornel-batch --check >/dev/null
check "vornel-batch reads /etc/vornel/dbxconnections.ini (exit status 3, was $status)" \
  test "$status" = 3
rm -f /etc/vornel/dbxconnections.ini

# What the nightly units run: the unit's command line, user and environment, with the
# definition handed over as systemd hands a credential (a copy only the service user reads).
unit_run() { # unit_run check|correct|fleet-check|fleet-correct [NAME=VALUE...]: runs the
  # unit's ExecStart= as the unit would; the settings given as if from /etc/default/vornel
  local unit=/usr/lib/systemd/system/vornel-$1@.service credentials=$work/credentials command environment file mask
  if [[ $1 == fleet-* ]]; then
    unit=/usr/lib/systemd/system/vornel-$1.service
    credentials=$fleet_credentials
  fi
  shift
  mask=$(sed -n 's/^UMask=//p' "$unit")
  command=$(sed -n "s/^ExecStart=//; T; s/%i/$name/g; p" "$unit")
  environment="$(sed -n 's/^Environment=//p' "$unit") $*"
  # The settings files, later ones overriding (plain NAME=VALUE lines here).
  for file in $(sed -n "s/^EnvironmentFile=-\{0,1\}//; T; s/%i/$name/g; p" "$unit"); do
    [ -f "$file" ] && environment+=" $(grep -E '^[A-Z_]+=' "$file" | tr '\n' ' ')"
  done
  # shellcheck disable=SC2086 # the unit's words, as systemd splits them
  runuser -u vornel -- env -i PATH=/usr/bin:/bin JOURNAL_STREAM=8:1 \
    CREDENTIALS_DIRECTORY="$credentials" $environment sh -c 'umask "$0" && exec "$@"' "$mask" $command
}
install -m 600 "$definition" "/etc/vornel/$name.ini"
install -d -o vornel -g vornel -m 500 "$work/credentials"
install -o vornel -g vornel -m 400 "/etc/vornel/$name.ini" "$work/credentials/definition"
check "the units run as vornel" grep -q '^User=vornel$' /usr/lib/systemd/system/vornel-correct@.service

status_of status unit_run check >"$work/run.log" 2>"$work/run.err"
cat "$work/run.log" "$work/run.err"
report=$(echo /var/lib/vornel/reports/"$name"-[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9].csv)
check "the check unit ends with the drift status 3 (was $status)" test "$status" = 3
check "the check unit writes the report /var/lib/vornel/reports/NAME-YYYYMMDD.csv" \
  cmp -s "$report" "$work/drift.csv"
check "the check unit logs the drift as a warning" grep -q '^<4>.*drift found (exit status 3)' "$work/run.log"

# The same check's JSON beside the CSV, and the reports folder's history page.
status_of status /usr/bin/vornel-batch --connections "$definition" --check --format json \
  >"$work/drift.json" 2>/dev/null
json=${report%.csv}.json
index=/var/lib/vornel/reports/index.html
store_history=/var/lib/vornel/reports/$name-history.html
day=${report%.csv}
day=${day##*-}
night=${day:0:4}-${day:4:2}-${day:6:2}
check "the check unit writes the same check's JSON: $json" cmp -s "$json" "$work/drift.json"
check "the check unit draws the overview index.html linking the store's history page, the night one column" bash -c \
  "test \"\$(stat -c %U '$index' '$store_history' | sort -u)\" = vornel &&
   grep -q 'href=\"./$name-history.html\"' '$index' &&
   test \"\$(grep -c 'class=\"bar\"[^>]* data-night=\"$night\"' '$store_history')\" = 1"
/usr/bin/vornel-batch --history /var/lib/vornel/reports --store "$name" --format json >"$work/history.json"
check "root reads the folder's history: $night, 32 values differing" bash -c \
  "grep -q '\"date\": \"$night\"' '$work/history.json' && grep -q '\"values_differing\": 32,' '$work/history.json'"
check "the check's report, JSON, page and history page are vornel's, 0640, group vornel-reports" test \
  "$(stat -c %U:%G:%a "$report" "$json" "${report%.csv}.html" "$index" "$store_history" | sort -u)" = vornel:vornel-reports:640
check "a member of vornel-reports reads the page and the history page" \
  bash -c "as_reader cat '${report%.csv}.html' '$index' >/dev/null"
check "an account outside the group reads neither" \
  bash -c "! as_outsider cat '${report%.csv}.html' 2>/dev/null && ! as_outsider cat '$index' 2>/dev/null"
# A report that is no JSON is named as a warning; the check's status and page stand.
# (Yesterday's: an older one would go with the old reports before the page is drawn.)
malformed=$name-$(date -d yesterday +%Y%m%d).json
install -o vornel -g vornel -m 600 /dev/null "/var/lib/vornel/reports/$malformed"
status_of status unit_run check >"$work/run.log" 2>"$work/run.err"
cat "$work/run.err"
check "a malformed report beside them: the check stays status 3 (was $status), the file is named, the page redrawn" \
  bash -c "test $status = 3 && grep -q 'skipped .*$malformed: not JSON' '$work/run.err' &&
           grep -q '$malformed' '$store_history'"
rm -f "$report" "$json" "/var/lib/vornel/reports/$malformed"

# Settings per store: more drift than VORNEL_NOTIFY_DRIFT fails the check (5) so that its
# notice goes out; a setting that is no count stops the run before it connects.
settings=/etc/vornel/$name.conf
echo VORNEL_NOTIFY_DRIFT=31 >"$settings"
status_of status unit_run check >"$work/run.log" 2>"$work/run.err"
cat "$work/run.log"
check "32 values of drift above VORNEL_NOTIFY_DRIFT=31 end the check with status 5 (was $status)" \
  bash -c "test $status = 5 && grep -q '^<4>.*drift in 32 values, above VORNEL_NOTIFY_DRIFT=31' '$work/run.log'"
echo VORNEL_NOTIFY_DRIFT=32 >"$settings"
status_of status unit_run check >/dev/null 2>&1
check "32 values at VORNEL_NOTIFY_DRIFT=32 stay status 3 (was $status)" test "$status" = 3
echo VORNEL_MAX_CHANGES=many >"$settings"
status_of status unit_run correct >"$work/run.log" 2>&1
check "a setting that is no count is refused (exit status 2, was $status)" \
  bash -c "test $status = 2 && grep -q 'VORNEL_MAX_CHANGES=\"many\" is not a count' '$work/run.log'"
echo VORNEL_MAX_CHANGES=31 >"$settings"
status_of status unit_run correct >"$work/run.log" 2>"$work/run.err"
cat "$work/run.log" "$work/run.err"
check "VORNEL_MAX_CHANGES=31 refuses the correction of 32 values (exit status 4, was $status)" test "$status" = 4
status_of status /usr/bin/vornel-batch --connections "$definition" --check >/dev/null 2>&1
check "the refused correction changed nothing (exit status 3, was $status)" test "$status" = 3
rm -f "$settings" /var/lib/vornel/reports/"$name"-*.csv

# Retention: after its run a store's unit removes its own reports dated more than
# VORNEL_REPORT_DAYS days before, by the names the units write, and nothing else.
reports=/var/lib/vornel/reports
old=$(date -d '31 days ago' +%Y%m%d)
older=$(date -d '32 days ago' +%Y%m%d)
kept=$(date -d '30 days ago' +%Y%m%d)
removed=("$name-$old.csv" "$name-$old.json" "$name-$old.html" "$name-$old.log" "$name-$old-changes.html"
         "$name-$old-changes.json")
stays=("$name-$kept.json" "other-$old.json" "fleet-$old.html" "$name-$old-explain.json" "$name-$old.csv.part"
       "$name-$old.pdf" "notes-$old.txt" "$name-${old}0.json")
for file in "${removed[@]}" "${stays[@]}"; do
  install -o vornel -g vornel-reports -m 640 /dev/null "$reports/$file"
done
install -d -o vornel -g vornel-reports -m 2750 "$reports/$name-$older.json"
ln -s "$name-$kept.json" "$reports/$name-$older.html"
echo VORNEL_REPORT_DAYS=0 >"$settings"
status_of status unit_run check >"$work/run.log" 2>&1
check "VORNEL_REPORT_DAYS=0 is refused before the run (exit status 2, was $status), nothing removed" \
  bash -c "test $status = 2 && grep -q 'VORNEL_REPORT_DAYS=\"0\" is not a count of days' '$work/run.log' &&
           test -e '$reports/$name-$old.csv'"
echo VORNEL_REPORT_DAYS=30 >"$settings"
status_of status unit_run check >"$work/run.log" 2>"$work/run.err"
remaining=$(cd "$reports" && for file in "${removed[@]}"; do [ ! -e "$file" ] || echo "$file"; done | paste -sd ' ')
missing=$(cd "$reports" && for file in "${stays[@]}" "$name-$older.json" "$name-$older.html"; do
  [ -e "$file" ] || echo "$file"; done | paste -sd ' ')
check "VORNEL_REPORT_DAYS=30: the check (status $status) removes the store's reports of $old (left: $remaining)" \
  test "$status|$remaining" = "3|"
check "and keeps the night after, other stores', other names, folders and links (gone: $missing)" test -z "$missing"
check "the history pages drawn after it show no removed night" bash -c "! grep -q '$name-$old' '$index' '$store_history'"
rm -rf "${stays[@]/#/$reports/}" "$reports/$name-$older.json" "$reports/$name-$older.html" "$settings" \
  "$reports/$name"-*.csv

status_of status runuser -u vornel -- /usr/lib/vornel/scheduled-run check "$name" >"$work/run.log"
check "the helper refuses a definition owned by another user (exit status 1, was $status)" \
  bash -c "test $status = 1 && grep -q 'belongs to user root, not to vornel' '$work/run.log'"
status_of status /usr/lib/vornel/scheduled-run check -x >"$work/run.log"
check "the helper refuses an instance name beginning with - (exit status 2, was $status)" test "$status" = 2
chmod 644 "/etc/vornel/$name.ini"
status_of status /usr/lib/vornel/scheduled-run check "$name" >"$work/run.log"
check "the helper refuses a definition others may read (exit status 1, was $status)" \
  bash -c "test $status = 1 && grep -q 'may be read by others than its owner' '$work/run.log'"
chmod 600 "/etc/vornel/$name.ini"

# The nightly fleet check: every /etc/vornel/NAME.ini, from the unit's credentials
# (definitions_NAME.ini), here with a broken store beside the drifted one, into a folder
# of its own.
find "$reports" -mindepth 1 -delete
fleet_credentials=$work/fleet-credentials
install -d -o vornel -g vornel -m 500 "$fleet_credentials"
install -o vornel -g vornel -m 400 "/etc/vornel/$name.ini" "$fleet_credentials/definitions_$name.ini"
printf '[Other]\n' >"$work/broken.ini"
install -o vornel -g vornel -m 400 "$work/broken.ini" "$fleet_credentials/definitions_broken.ini"
status_of status unit_run fleet-check >"$work/run.log" 2>"$work/run.err"
cat "$work/run.log"
fleet_summary=$(echo "$reports"/fleet-check/fleet-[0-9]*[0-9].csv)
check "the fleet check fails for the broken store (status 1, was $status) and names it" \
  bash -c "test $status = 1 && grep -q '^<3>.*stores concerned: broken' '$work/run.log'"
check "the fleet summary lists the store's drift and the broken store" \
  bash -c "grep -q '^$name,drift,32,' '$fleet_summary' && grep -q '^broken,failed,' '$fleet_summary'"
check "the fleet's index page links the store's page, written beside it in reports/fleet-check" \
  bash -c "grep -q 'href=\"./$name-[0-9]*.html\"' '${fleet_summary%.csv}.html' &&
           test -s '$reports/fleet-check/$name-$(date +%Y%m%d).html'"
check "the fleet check draws its folder's history page and leaves the single store's folder alone" \
  bash -c "grep -q '$name' '$reports/fleet-check/index.html' &&
           [ -z \"\$(find '$reports' -maxdepth 1 -type f -print -quit)\" ]"
check "the fleet's reports and folder are the group's" test \
  "$(stat -c %G:%a "$reports/fleet-check" "$fleet_summary" "${fleet_summary%.csv}.html" | paste -sd ' ')" = \
  "vornel-reports:2750 vornel-reports:640 vornel-reports:640"
# A store whose own check timer is enabled goes its own way.
install -d /etc/systemd/system/timers.target.wants
ln -s /usr/lib/systemd/system/vornel-check@.timer "/etc/systemd/system/timers.target.wants/vornel-check@$name.timer"
status_of status unit_run fleet-check >"$work/run.log" 2>"$work/run.err"
rm "/etc/systemd/system/timers.target.wants/vornel-check@$name.timer"
cat "$work/run.log"
check "with vornel-check@$name.timer enabled the fleet check leaves the store out and says so" \
  bash -c "grep -q '^<6>.*$name is left to its own vornel-check@$name.timer' '$work/run.log' &&
           ! grep -q '^$name,' '$fleet_summary' && grep -q '^broken,' '$fleet_summary'"
# An administrator's notice command that keeps its arguments, for this and the next checks.
printf '#!/bin/sh\nprintf "%%s|" "$@" >%s/notified\n' "$work" >"$work/notify-command"
chmod 755 "$work/notify-command"
install -m 666 /dev/null "$work/notified"
notify_as_unit() { # notify_as_unit STATUS UNIT: the notice systemd starts when UNIT failed
  runuser -u vornel -- env -i PATH=/usr/bin:/bin VORNEL_NOTIFY_COMMAND="$work/notify-command" \
    MONITOR_EXIT_CODE=exited MONITOR_EXIT_STATUS="$1" /usr/lib/vornel/notify "$2"
}
status_of status notify_as_unit 1 vornel-fleet-check >"$work/run.log"
check "the fleet's notice passes the index page, the stores concerned and the unit (was $status)" \
  test "$status|$(cat "$work/notified")" = "0|fleet|1|${fleet_summary%.csv}.html|broken||vornel-fleet-check|"

# The fleet's correction, into its own folder: the store refused by VORNEL_MAX_CHANGES (as
# set in /etc/default/vornel), the broken one failed; nothing changed.
status_of status unit_run fleet-correct VORNEL_MAX_CHANGES=31 >"$work/run.log" 2>"$work/run.err"
cat "$work/run.log" "$work/run.err"
fleet_corrections=$(echo "$reports"/fleet-correct/fleet-[0-9]*[0-9].csv)
check "the fleet correction fails (status 1, was $status), both stores concerned" \
  bash -c "test $status = 1 && grep -q '^<3>.*stores concerned: broken $name' '$work/run.log'"
check "its summary in reports/fleet-correct: the store refused, the broken one failed" \
  bash -c "grep -q '^$name,refused,' '$fleet_corrections' && grep -q '^broken,failed,' '$fleet_corrections'"
status_of status /usr/bin/vornel-batch --connections "$definition" --check >/dev/null 2>&1
check "the refused fleet correction changed nothing (exit status 3, was $status)" test "$status" = 3
status_of status notify_as_unit 1 vornel-fleet-correct >"$work/run.log"
check "the fleet correction's notice passes its index page and the stores concerned (was $status)" \
  test "$status|$(cat "$work/notified")" = "0|fleet|1|${fleet_corrections%.csv}.html|broken $name||vornel-fleet-correct|"
rm -rf "$reports"/fleet-check "$reports"/fleet-correct "$reports"/index.html

# The notice of a failed run: the administrator's command gets store, status, page (none:
# the correction failed before writing one), stores, journal (none) and unit.
status_of status notify_as_unit 1 "vornel-correct@$name" >"$work/run.log"
cat "$work/run.log"
check "the notice runs the administrator's command with store, status and no page (was $status)" \
  test "$status|$(cat "$work/notified")" = "0|$name|1||||vornel-correct@$name|"
status_of status runuser -u vornel -- env -i PATH=/usr/bin:/bin VORNEL_NOTIFY_COMMAND=/nonexistent \
  /usr/lib/vornel/notify "vornel-check@$name" >"$work/run.log"
check "without a command the notice only logs (exit status 0, was $status)" \
  bash -c "test $status = 0 && grep -q 'nobody else is told' '$work/run.log'"
status_of status runuser -u vornel -- env -i PATH=/usr/bin:/bin VORNEL_NOTIFY_COMMAND=/nonexistent \
  MONITOR_EXIT_CODE=exited MONITOR_EXIT_STATUS=5 /usr/lib/vornel/notify "vornel-check@$name" >"$work/run.log"
check "the notice of status 5 speaks of drift above the threshold" \
  grep -q "vornel check $name found drift above VORNEL_NOTIFY_DRIFT (status 5)" "$work/run.log"

if command -v systemd-analyze >/dev/null; then
  units=()
  for unit in vornel-check@ vornel-correct@; do
    units+=("/usr/lib/systemd/system/${unit}$name.service" "/usr/lib/systemd/system/${unit}$name.timer")
  done
  units+=("/usr/lib/systemd/system/vornel-notify@vornel-correct@$name.service")
  for unit in vornel-fleet-check vornel-fleet-correct; do
    units+=("/usr/lib/systemd/system/$unit.service" "/usr/lib/systemd/system/$unit.timer")
  done
  check "systemd accepts the units" systemd-analyze verify "${units[@]}"
  # Without a running systemd, the offline rating of the unit files.
  for unit in vornel-check@.service vornel-correct@.service vornel-fleet-check.service vornel-fleet-correct.service; do
    exposure=$(systemd-analyze security --offline=yes "/usr/lib/systemd/system/$unit" 2>/dev/null |
      sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    echo "$unit: exposure $exposure"
    check "$unit exposure at most 3.0 (was $exposure)" awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 3.0) }'
  done
fi

# The window's package, beside the console's.
apt_get install "./$window_deb"
check "vornel installed" installed vornel
check "vornel depends on vornel-batch of its version" \
  bash -c "dpkg-deb -f '$window_deb' Depends | grep -q 'vornel-batch (= $(dpkg-deb -f "$window_deb" Version))'"
check_program /usr/bin/Vornel "$window_dbgsym"
# The installed window corrects one product by itself and ends.
status_of status env VORNEL_CONNECTIONS="$definition" QT_QPA_PLATFORM=offscreen \
  timeout 120 /usr/bin/Vornel T100 -a >/dev/null 2>&1
check "installed Vornel T100 -a ends with exit status 0 (was $status)" test "$status" = 0
status_of status /usr/bin/vornel-batch --connections "$definition" --check T100 >/dev/null
check "T100 has no drift left (exit status 0, was $status)" test "$status" = 0

# The nightly correction: its journal under /var/lib/vornel/journal, where root finds it.
status_of status unit_run correct >"$work/run.log" 2>"$work/run.err"
tail -3 "$work/run.log"
cat "$work/run.err"
check "the correction unit ends with exit status 0 (was $status)" test "$status" = 0
journal=$(find /var/lib/vornel/journal -name 'vornel-*.csv' -user vornel)
check "the correction unit's journal is under /var/lib/vornel/journal: $journal" test -f "$journal"
# Its page and JSON, which names the journal, for the group; the journal stays vornel's.
changes=$reports/$name-$(date +%Y%m%d)-changes
check "the correction unit writes its page and JSON, 0640 for the group, the JSON naming the journal" bash -c \
  "test \"\$(stat -c %G:%a '$changes.html' '$changes.json' | sort -u)\" = vornel-reports:640 &&
   grep -qF '\"journal\": \"$journal\"' '$changes.json' && grep -q 'C300' '$changes.html'"
check "a member of vornel-reports reads the page, not the journal or the journal folder" bash -c \
  "as_reader cat '$changes.html' >/dev/null && ! as_reader cat '$journal' 2>/dev/null &&
   ! as_reader ls /var/lib/vornel/journal >/dev/null 2>&1"
status_of status notify_as_unit 1 "vornel-correct@$name" >"$work/run.log"
cat "$work/run.log"
check "the correction's notice passes its page and its journal (was $status)" \
  test "$status|$(cat "$work/notified")" = "0|$name|1|$changes.html||$journal|vornel-correct@$name|"
env -u VORNEL_JOURNAL_DIR /usr/bin/vornel-batch --journals >"$work/journals.txt"
cat "$work/journals.txt"
check "root's plain --journals lists the unit's journal" grep -qF "$journal" "$work/journals.txt"
status_of status /usr/bin/vornel-batch --connections "$definition" --check >/dev/null
check "no drift left after the correction unit (exit status 0, was $status)" test "$status" = 0
# Root's undo reads the unit's journal and writes its own into a folder of root's.
install -d -m 700 "$work/undo-journals"
status_of status /usr/bin/vornel-batch --connections "$definition" --undo "$journal" \
  --journal-dir "$work/undo-journals" >"$work/undo.log" 2>&1
tail -3 "$work/undo.log"
check "root undoes the unit's correction (exit status 0, was $status)" test "$status" = 0
status_of status /usr/bin/vornel-batch --connections "$definition" --check --format csv \
  >"$work/drift-again.csv" 2>/dev/null
check "the undo brings the drift back (exit status 3, was $status)" test "$status" = 3
check "the unit's journal is left as it was, vornel's" test "$(stat -c %U "$journal")" = vornel

# The same store on a Firebird 5.0 server, when the test command runs one (scripts/test.sh),
# through the Debian 3.0 client library: check, correct, check, undo the store's last
# correction, check, and the window's unattended call.
if [ -n "${VORNEL_TEST_SERVER5:-}" ]; then
  database5=$VORNEL_TEST_SERVER5:$work/db/$name-fb5.fdb
  {
    printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD 'vornel-test' DEFAULT CHARACTER SET NONE;\n" "$database5"
    cat tests/fixtures/schema.sql
    iconv -f UTF-8 -t CP950 scripts/demo/demo-data.sql
    echo "COMMIT;"
  } >"$work/create5.sql"
  isql-fb -q -i "$work/create5.sql" >/dev/null
  definition5=$work/store5.ini
  (umask 077
   sed -e "s|^Database=.*|Database=$database5|" -e "s|^Password=.*|Password=vornel-test|" \
     "$definition" >"$definition5")
  install -d -m 700 "$work/journals5"
  on5() { /usr/bin/vornel-batch --connections "$definition5" --journal-dir "$work/journals5" "$@"; }
  status_of status on5 check >/dev/null 2>"$work/fb5.err"
  check "on Firebird 5.0 the check finds the drift (exit status 3, was $status)" test "$status" = 3
  check "on Firebird 5.0 the check's summary names the server" grep -q ', Firebird 5\.0\.' "$work/fb5.err"
  status_of status on5 correct >/dev/null 2>"$work/fb5.err"
  cat "$work/fb5.err"
  check "on Firebird 5.0 the correction ends with exit status 0 (was $status)" test "$status" = 0
  check "on Firebird 5.0 the correction's journal names the server" \
    grep -q '^# server: Firebird 5\.0\.' "$work"/journals5/vornel-store5-*.csv
  status_of status on5 check >/dev/null 2>&1
  check "on Firebird 5.0 no drift is left (exit status 0, was $status)" test "$status" = 0
  status_of status on5 undo last --store store5 >/dev/null 2>"$work/fb5.err"
  cat "$work/fb5.err"
  check "on Firebird 5.0 undo last --store store5 ends with exit status 0 (was $status)" test "$status" = 0
  status_of status on5 check >/dev/null 2>&1
  check "on Firebird 5.0 the undo brings the drift back (exit status 3, was $status)" test "$status" = 3
  status_of status env VORNEL_CONNECTIONS="$definition5" VORNEL_JOURNAL_DIR="$work/journals5" \
    QT_QPA_PLATFORM=offscreen timeout 120 /usr/bin/Vornel T100 -a >/dev/null 2>&1
  check "on Firebird 5.0 Vornel T100 -a ends with exit status 0 (was $status)" test "$status" = 0
  status_of status on5 check T100 >/dev/null 2>&1
  check "on Firebird 5.0 T100 has no drift left (exit status 0, was $status)" test "$status" = 0
else
  echo "package test: no Firebird 5.0 server given (VORNEL_TEST_SERVER5): its runs are skipped"
fi

# The drift back, the fleet's correction: each store's page of changes and log into
# reports/fleet-correct, its journal beside the others.
rm -f "$fleet_credentials/definitions_broken.ini"
status_of status unit_run fleet-correct >"$work/run.log" 2>"$work/run.err"
cat "$work/run.log"
check "the fleet correction corrects the store (status 0, was $status)" \
  bash -c "test $status = 0 && grep -q '^$name,corrected,[1-9][0-9]*,[^,]*,/var/lib/vornel/journal/vornel-' '$fleet_corrections'"
check "the fleet correction writes the store's page of changes for the group" test \
  "$(stat -c %G:%a "$reports/fleet-correct/$name-$(date +%Y%m%d)-changes.html")" = vornel-reports:640
status_of status /usr/bin/vornel-batch --connections "$definition" --check >/dev/null 2>&1
check "no drift left after the fleet correction (exit status 0, was $status)" test "$status" = 0

# A report the correction cannot write fails the unit, though the other was written.
rm -f "$changes.html" "$changes.json"
install -d -o vornel -g vornel-reports -m 2750 "$changes.json"
status_of status unit_run correct >"$work/run.log" 2>"$work/run.err"
tail -n 3 "$work/run.log" "$work/run.err"
check "a correction whose JSON cannot be written fails its unit (status 1, was $status)" \
  bash -c "test $status = 1 && grep -q 'cannot write the report $changes.json' '$work/run.err' &&
           grep -q '^<3>vornel correct $name: failed (exit status 1); page $changes.html' '$work/run.log'"
rmdir "$changes.json"

check "man -w vornel-batch" man -w vornel-batch
check "man -w vornel" man -w vornel

# Tab in bash: the installed completion takes its words from the installed program's
# --help. Each case: the words offered | the command line, its last word the one completed.
completion=/usr/share/bash-completion/completions/vornel-batch
check "the completion is installed as $completion" test -f "$completion"
complete_words() { # complete_words WORD...: the words the completion offers for the last
  # shellcheck disable=SC2016 # expanded by the inner shell
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vornel_batch 2>/dev/null
           printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "' completion "$completion" "$@"
}
while IFS='|' read -r expected words; do
  read -ra line <<<"$words"
  offered=$(complete_words "${line[@]}")
  check "Tab after \"${words//$work/WORK}\" offers \"${expected//$work/WORK}\" (offered \"${offered//$work/WORK}\")" \
    test "$offered" = "$expected"
done <<CASES
--connections|vornel-batch --conn
--force-journal-owner|vornel-batch --undo x --force-j
csv csv-excel|vornel-batch --check --format c
$work/dbxconnections.ini|vornel-batch --connections $work/dbx
$work/dbxconnections.ini|vornel-batch --undo = $work/dbx
$work/reports|vornel-batch --journal-dir $work/rep
|vornel-batch --report-dir $work/dbx
$work/reports|vornel-batch --hist $work/rep
$work/dbxconnections.ini|vornel-batch --fleet $work/dbx
--jobs --journal-dir --journals|vornel-batch --fleet --jo
|vornel-batch --explain T1
|vornel-batch -- --che
check correct|vornel-batch --quiet c
$work/dbxconnections.ini|vornel-batch undo $work/dbx
last|vornel-batch undo la
last|vornel-batch --undo la
$work/reports|vornel-batch history $work/rep
|vornel-batch check T1
CASES

echo "lintian:"
check "lintian reports no errors or warnings" \
  lintian --fail-on error,warning "$batch_deb" "$window_deb" "$batch_dbgsym" "$window_dbgsym"

# Timers enabled as the administrator would (instances and the fleet's), a notice command
# of vornel's beside the store's definition, then remove and purge.
install -d /etc/systemd/system/timers.target.wants
links=()
for timer in "vornel-check@$name.timer" "vornel-correct@$name.timer" vornel-fleet-check.timer vornel-fleet-correct.timer; do
  template=${timer/@*./@.}
  ln -sf "/usr/lib/systemd/system/$template" "/etc/systemd/system/timers.target.wants/$timer"
  links+=("/etc/systemd/system/timers.target.wants/$timer")
done
install -o vornel -g vornel -m 750 "$work/notify-command" /etc/vornel/notify
# The window goes alone; the console program and the units stay.
apt_get remove vornel
check "removing the window keeps vornel-batch and the units" bash -c \
  "! installed vornel && installed vornel-batch && ! [ -e /usr/bin/Vornel ] && [ -x /usr/bin/vornel-batch ] &&
   [ -f /usr/lib/systemd/system/vornel-check@.timer ]"
apt_get remove vornel-batch
check "packages removed" bash -c '! installed vornel-batch && ! installed vornel'
check "no installed program left" bash -c '! [ -e /usr/bin/vornel-batch ] && ! [ -e /usr/bin/Vornel ]'
check "no manual page left" bash -c '! man -w vornel-batch 2>/dev/null && ! man -w vornel 2>/dev/null'
check "remove keeps the journals for a reinstall" test -d /var/lib/vornel/journal
check "remove keeps the enabled timers' links for a reinstall" test -L "${links[0]}" -a -L "${links[2]}"
# The window has no files of its own left to purge.
state=$(dpkg-query -W -f='${Status}' vornel 2>/dev/null || true)
check "removing the window leaves nothing to purge (${state:-unknown to dpkg})" \
  bash -c "[ -z '$state' ] || [ '${state##* }' = not-installed ]"
apt_get purge vornel-batch
check "purge leaves no link of an enabled timer, the fleet's included" \
  bash -c '[ -z "$(find /etc/systemd/system -name "vornel-*" -print -quit)" ]'
check "purge leaves no /var/lib/vornel" test ! -e /var/lib/vornel
check "purge leaves no user vornel" bash -c '! getent passwd vornel && ! getent group vornel'
check "purge removes the group vornel-reports, which the package made, and its note" \
  bash -c '! getent group vornel-reports && ! [ -e /var/lib/vornel-batch ]'
# The administrator's files stay, with no id of the user and group that are gone.
check "purge keeps the definition and the notice command, now root's" test \
  "$(stat -c %U:%G /etc/vornel /etc/vornel/notify "/etc/vornel/$name.ini" | tr '\n' ' ')" = \
  "root:root root:root root:root "
rm -f /etc/vornel/notify "/etc/vornel/$name.ini"
rmdir /etc/vornel

# A group vornel-reports that was there before is the administrator's: used, and kept.
addgroup --system --quiet vornel-reports
group_made_here=yes
apt_get install "./$batch_deb"
check "installed beside an existing vornel-reports, the package uses it for the reports" \
  test "$(stat -c %G /var/lib/vornel/reports)" = vornel-reports
apt_get purge vornel-batch
check "purge keeps the group vornel-reports it did not make" getent group vornel-reports
delgroup --system --quiet vornel-reports
group_made_here=no
echo "left after purge:"
find /etc /usr /var /lib -xdev -name '*vornel*' 2>/dev/null | sed 's/^/  /'

if ((failures)); then
  echo "package test: $failures of $((passes + failures)) checks failed" >&2
  exit 1
fi
echo "package test: all $passes checks passed"
