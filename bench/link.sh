#!/usr/bin/env bash
# Times, as a user starts them, the correction, the floor script, the drift check and the
# undo of the correction's journal through a delayed link (vornel-bench link):
#   bench/link.sh --backup FILE.fbk [--rtt "20 1"] [--repeat 3] [--dir FOLDER] [--keep]
#                 [--server 127.0.0.1/PORT]
# Per round-trip time and repeat it restores two copies of the backup (forced writes on),
# then through the link: `vornel-batch` corrects the first, `vornel-batch --check` checks
# it, `vornel-batch --undo` undoes the correction's journal; `vornel-bench floor` runs the
# floor script on the second. Each program gets a link of its own, so its round trips
# (attaching included) are its alone. Prints one line per program and repeat, then the
# medians. The server is the test server (VORNEL_TEST_SERVER, else 127.0.0.1:3050) unless
# --server names another port on this machine; GBAK and GFIX name the tools that restore
# the copies (gbak and gfix by default).
set -euo pipefail
cd "$(dirname "$0")/.."

backup="" rtts="20 1" repeat=3 dir=/tmp/vornel-link-bench keep=0 server=${VORNEL_TEST_SERVER:-127.0.0.1}
while (($#)); do
  case $1 in
    --backup) backup=$2; shift 2 ;;
    --rtt) rtts=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --server) server=$2; shift 2 ;;
    *) echo "usage: $0 --backup FILE.fbk [--rtt \"20 1\"] [--repeat N] [--dir FOLDER] [--keep] [--server HOST/PORT]" >&2; exit 2 ;;
  esac
done
# The link relays to a port on 127.0.0.1 only.
case $server in
  127.0.0.1 | localhost) port=3050 ;;
  127.0.0.1/* | localhost/*) port=${server#*/} ;;
  *) echo "$0: the server must be 127.0.0.1 or 127.0.0.1/PORT, not $server" >&2; exit 2 ;;
esac
[[ $port =~ ^[0-9]+$ ]] || { echo "$0: --server 127.0.0.1/PORT needs a port number" >&2; exit 2; }
[ -f "$backup" ] || { echo "$0: --backup FILE.fbk is required (vornel-bench run ... --backup FILE makes one)" >&2; exit 2; }
: "${VORNEL_TEST_SYSDBA_PASSWORD:=vornel-test}"
batch=${VORNEL_BATCH:-build/batch/vornel-batch}
bench=${VORNEL_BENCH:-build/bench/vornel-bench}
gbak=${GBAK:-gbak}
gfix=${GFIX:-gfix}
export ISC_USER=SYSDBA ISC_PASSWORD=$VORNEL_TEST_SYSDBA_PASSWORD
mkdir -p "$dir"
chmod 1777 "$dir"
results=$dir/results.txt
: >"$results"

restore() { # FILE: a fresh copy with forced writes on, its pages on the disk
  rm -f "$1"
  "$gbak" -c -page_size 8192 "$backup" "$server:$1"
  "$gfix" -write sync "$server:$1"
  sync
}

definition() { # FILE HOST DATABASE
  printf '[Kestrune]\nDriverName=Interbase\nDatabase=%s:%s\nUser_Name=SYSDBA\nPassword=%s\n' \
    "$2" "$3" "$VORNEL_TEST_SYSDBA_PASSWORD" >"$1"
  chmod 600 "$1"
}

link_pid=""
trap '[ -n "$link_pid" ] && kill "$link_pid" 2>/dev/null' EXIT

# command NAME DEFINITION: sets cmd to the user's command line of each measured program.
command() {
  case $1 in
    correction) cmd=("$batch" correct --connections "$2" --journal-dir "$dir/journal") ;;
    check) cmd=("$batch" --connections "$2" --check) ;;
    undo) cmd=("$batch" --connections "$2" --undo "$journal" --journal-dir "$dir/undo-journal") ;;
    floor) cmd=("$bench" floor --definition "$2") ;;
  esac
}

# measure RTT NAME DATABASE: runs the program NAME on DATABASE through a link of its own;
# appends "NAME RTT seconds round_trips exit" to the results.
measure() {
  local rtt=$1 name=$2 database=$3
  "$bench" link --rtt "$rtt" --server-port "$port" --count-file "$dir/counts.txt" >"$dir/link.txt" &
  link_pid=$!
  local host=""
  for _ in $(seq 50); do
    host=$(awk '/^link /{ print $2; exit }' "$dir/link.txt" 2>/dev/null)
    [ -n "$host" ] && break
    sleep 0.1
  done
  [ -n "$host" ] || { echo "the link did not start" >&2; exit 1; }
  definition "$dir/$name.ini" "$host" "$database"
  local started ended status=0
  started=$(date +%s.%N)
  command "$name" "$dir/$name.ini"
  "${cmd[@]}" >"$dir/$name.out" 2>"$dir/$name.err" || status=$?
  ended=$(date +%s.%N)
  kill -INT "$link_pid"
  wait "$link_pid" || true
  link_pid=""
  local trips
  trips=$(awk '$1 == "round_trips" { print $2 }' "$dir/counts.txt")
  awk -v n="$name" -v r="$rtt" -v a="$started" -v b="$ended" -v t="$trips" -v s="$status" \
    'BEGIN { printf "%-10s %6s %10.2f %12s %5s\n", n, r, b - a, t, s }' | tee -a "$results"
}

printf '%-10s %6s %10s %12s %5s\n' program rtt_ms seconds round_trips exit
for rtt in $rtts; do
  for run in $(seq "$repeat"); do
    restore "$dir/store.fdb"
    restore "$dir/floor.fdb"
    rm -rf "$dir/journal" "$dir/undo-journal"
    journal=""
    measure "$rtt" correction "$dir/store.fdb"
    journal=$(ls -t "$dir"/journal/* | head -1)
    measure "$rtt" check "$dir/store.fdb"
    measure "$rtt" undo "$dir/store.fdb"
    measure "$rtt" floor "$dir/floor.fdb"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }'; }
echo
echo "medians:"
printf '%-10s %6s %10s %12s\n' program rtt_ms seconds round_trips
for rtt in $rtts; do
  for name in correction floor check undo; do
    seconds=$(awk -v n="$name" -v r="$rtt" '$1 == n && $2 == r { print $3 }' "$results" | median)
    trips=$(awk -v n="$name" -v r="$rtt" '$1 == n && $2 == r { print $4 }' "$results" | median)
    printf '%-10s %6s %10.2f %12.0f\n' "$name" "$rtt" "$seconds" "$trips"
  done
done
((keep)) || rm -f "$dir"/*.fdb
