#!/usr/bin/env bash
# Times the fleet check (or with --correct the fleet correction, each on fresh copies) of
# N stores at several --jobs on the test server:
#   bench/fleet.sh [--stores N] [--jobs "1 2 4"] [--backup FILE.fbk] [--dir FOLDER] [--keep] [--rtt MS]
#                  [--correct]
# Each store is a copy of one database restored from the backup (generate one with
# `vornel-bench generate ... ` and gbak -b, or let the script make a 5 x 3,000 x 60,000
# store). Per --jobs it prints wall seconds, the client's CPU seconds and peak memory
# (/usr/bin/time) and the server's CPU seconds (/proc of the firebird process). With
# --rtt the stores are reached through `vornel-bench link` (each direction delayed by half
# of MS milliseconds) and the round trips of each check are printed too.
set -euo pipefail
cd "$(dirname "$0")/.."

stores=20 jobs_list="1 2 4" backup="" dir=/tmp/vornel-fleet-bench keep=0 rtt="" correct=0
while (($#)); do
  case $1 in
    --stores) stores=$2; shift 2 ;;
    --jobs) jobs_list=$2; shift 2 ;;
    --backup) backup=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --rtt) rtt=$2; shift 2 ;;
    --correct) correct=1; shift ;;
    *) echo "usage: $0 [--stores N] [--jobs \"1 2 4\"] [--backup FILE.fbk] [--dir FOLDER] [--keep] [--rtt MS] [--correct]" >&2; exit 2 ;;
  esac
done
: "${VORNEL_TEST_SYSDBA_PASSWORD:=vornel-test}"
batch=${VORNEL_BATCH:-build/batch/vornel-batch}
bench=${VORNEL_BENCH:-build/bench/vornel-bench}
server_pid=$(pgrep -o -x firebird || pgrep -o fbserver || true)
[ -n "$server_pid" ] || { echo "no Firebird server running; bash scripts/firebird-server.sh start" >&2; exit 1; }

mkdir -p "$dir/stores"
chmod 777 "$dir"
if [ -z "$backup" ]; then
  backup=$dir/store.fbk
  if [ ! -f "$backup" ]; then
    "$bench" generate --warehouses 5 --products 3000 --lines 60000 --drift 0.02 --dir "$dir" --name seed >/dev/null
    gbak -b "127.0.0.1:$dir/seed.fdb" "$backup" -user SYSDBA -password "$VORNEL_TEST_SYSDBA_PASSWORD"
  fi
fi

# The link runs beside the checks; its count file holds the round trips so far.
host=127.0.0.1 link_pid="" counts=$dir/link-counts.txt
if [ -n "$rtt" ]; then
  "$bench" link --rtt "$rtt" --count-file "$counts" >"$dir/link.txt" &
  link_pid=$!
  trap '[ -n "$link_pid" ] && kill "$link_pid" 2>/dev/null' EXIT
  for _ in $(seq 50); do grep -q '^link ' "$dir/link.txt" 2>/dev/null && break; sleep 0.1; done
  host=$(awk '/^link /{ print $2; exit }' "$dir/link.txt")
  [ -n "$host" ] || { echo "the link did not start" >&2; exit 1; }
fi
round_trips() { [ -n "$rtt" ] && awk '$1 == "round_trips" { print $2 }' "$counts" || echo 0; }

restore_stores() { # a correction changes its stores: each --jobs starts from fresh copies
  for i in $(seq -w 1 "$stores"); do
    rm -f "$dir/store$i.fdb"
    gbak -c "$backup" "127.0.0.1:$dir/store$i.fdb" -user SYSDBA -password "$VORNEL_TEST_SYSDBA_PASSWORD"
  done
}
for i in $(seq -w 1 "$stores"); do
  db=$dir/store$i.fdb
  ((correct)) || [ -f "$db" ] || gbak -c "$backup" "127.0.0.1:$db" -user SYSDBA -password "$VORNEL_TEST_SYSDBA_PASSWORD"
  definition=$dir/stores/store$i.ini
  printf '[Kestrune]\nDriverName=Interbase\nDatabase=%s:%s\nUser_Name=SYSDBA\nPassword=%s\n' \
    "$host" "$db" "$VORNEL_TEST_SYSDBA_PASSWORD" >"$definition"
  chmod 600 "$definition"
done

server_cpu() { # user + system seconds of the server so far
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$server_pid/stat"
}
printf '%-6s %8s %12s %12s %14s %12s %s\n' jobs wall_s client_cpu_s server_cpu_s client_peak_MB round_trips exit
mode=(--check)
# The work folder is open to the server's user; journals go where only this user writes.
journals=$(mktemp -d)
trap '[ -n "$link_pid" ] && kill "$link_pid" 2>/dev/null; rm -rf "$journals"' EXIT
((correct)) && mode=(--journal-dir "$journals")
for jobs in $jobs_list; do
  ((correct)) && restore_stores
  before=$(server_cpu) trips_before=$(round_trips)
  /usr/bin/time -f '%e %U %S %M' -o "$dir/time.txt" \
    "$batch" --fleet "$dir/stores" "${mode[@]}" --jobs "$jobs" --quiet >"$dir/summary-$jobs.txt" 2>"$dir/err-$jobs.txt" || true
  after=$(server_cpu)
  # The link writes its counts as each connection ends: wait for the last one.
  sleep "$([ -n "$rtt" ] && echo 1 || echo 0)"
  trips=$(( $(round_trips) - trips_before ))
  # The last line: time writes "Command exited with non-zero status N" before it.
  read -r wall user sys peak < <(tail -1 "$dir/time.txt")
  awk -v j="$jobs" -v w="$wall" -v u="$user" -v s="$sys" -v b="$before" -v a="$after" -v p="$peak" \
    -v t="$([ -n "$rtt" ] && echo "$trips" || echo -)" -v st="$(tail -1 "$dir/err-$jobs.txt")" \
    'BEGIN { printf "%-6s %8.2f %12.2f %12.2f %14.1f %12s %s\n", j, w, u + s, a - b, p / 1024, t, st }'
done
if [ -n "$link_pid" ]; then kill "$link_pid"; wait "$link_pid" || true; link_pid=""; fi
((keep)) || rm -rf "$dir"
