#!/usr/bin/env bash
# Times `vornel-batch history` on a folder of nightly check reports of a chain:
#   bench/history.sh [--stores N] [--nights M] [--large K] [--values V] [--dir FOLDER] [--keep]
# Writes M nights of check JSON (as `check --format json` writes it) for N stores into
# FOLDER/reports, unless they are there: K stores drift in about V values a night (most
# of them the same products each night), the others in a few dozen or none; the
# second-to-last store has no report of the last night and the last store's latest
# report is cut short. Then per form of the history it prints wall and CPU seconds, peak
# memory (/usr/bin/time -v) and the bytes written. VORNEL_BATCH names the program
# (default build/batch/vornel-batch); a form the program refuses is said so.
set -euo pipefail
cd "$(dirname "$0")/.."

stores=100 nights=30 large=3 values=3000 dir=/tmp/vornel-history-bench keep=0
while (($#)); do
  case $1 in
    --stores) stores=$2; shift 2 ;;
    --nights) nights=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    --values) values=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--stores N] [--nights M] [--large K] [--values V] [--dir FOLDER] [--keep]" >&2; exit 2 ;;
  esac
done
batch=${VORNEL_BATCH:-build/batch/vornel-batch}
reports=$dir/reports

if [ ! -d "$reports" ]; then
  mkdir -p "$reports"
  days=""
  for ((n = nights - 1; n >= 0; n--)); do days+="$(date -d "2025-06-30 - $n days" +%Y%m%d) "; done
  awk -v stores="$stores" -v large="$large" -v values="$values" -v days="$days" -v dir="$reports" '
    function quantity(q) { return sprintf("%.3f", q) }
    function difference(file, first, product, warehouse,   stored, recomputed) {
      stored = int(rand() * 400) - 50
      recomputed = stored + (int(rand() * 2) ? 1 : -1) * (int(rand() * 40) + 1) / (rand() < 0.8 ? 1 : 8)
      printf "%s    {\n      \"product\": \"%s\",\n      \"product_bytes\": null,\n      \"table\": \"%s\",\n", \
        first ? "" : ",\n", product, warehouse == "" ? "PRODUCT" : "STORE_QTY" >file
      if (warehouse == "") printf "      \"warehouse\": null,\n      \"warehouse_bytes\": null,\n" >file
      else printf "      \"warehouse\": \"%s\",\n      \"warehouse_bytes\": null,\n", warehouse >file
      printf "      \"column\": \"NOW_QTY\",\n      \"stored\": \"%s\",\n      \"recomputed\": \"%s\",\n      \"difference\": \"%s\"\n    }", \
        quantity(stored), quantity(recomputed), quantity(recomputed - stored) >file
    }
    BEGIN {
      srand(7)
      split("A01 A02 A03 A04 B/01 倉二", warehouses, " ")
      nights = split(days, day, " ")
      for (s = 1; s <= stores; s++) {
        name = sprintf("store%03d", s)
        big = s <= large
        usual = big ? values : (s % 4 == 0 ? 0 : int(rand() * 40))
        for (n = 1; n <= nights; n++) {
          if (s == stores - 1 && n == nights) continue # that night'"'"'s check did not run
          file = dir "/" name "-" day[n] ".json"
          count = usual == 0 ? 0 : int(usual * (0.8 + rand() * 0.4))
          printf "{\n  \"schema_version\": 1,\n  \"command\": \"check\",\n  \"product\": null,\n  \"product_bytes\": null,\n" >file
          printf "  \"rows_compared\": %d,\n  \"balance_rows_compared\": %d,\n  \"products_compared\": %d,\n", \
            big ? 150000 : 24000, big ? 130000 : 20000, big ? 20000 : 4000 >file
          printf "  \"rows_differing\": %d,\n  \"values_differing\": %d,\n  \"differences\": [\n", count, count >file
          for (i = 0; i < count; i++) {
            # Most of a night'"'"'s drift is in products that drifted before.
            p = rand() < 0.7 ? int(rand() * usual * 1.2) : int(rand() * (big ? 20000 : 4000))
            w = (p % 7 == 6) ? "" : warehouses[1 + p % 6]
            difference(file, i == 0, sprintf("P%05d", p), w)
          }
          printf "%s  ]\n}\n", count ? "\n" : "" >file
          close(file)
        }
      }
    }'
  # The latest report of the last store was cut short when its disk filled.
  last=$(ls "$reports"/store$(printf %03d "$stores")-*.json | tail -1)
  head -c 200 "$last" >"$last.cut" && mv "$last.cut" "$last"
fi
echo "$(ls "$reports" | wc -l) reports, $(du -sh "$reports" | cut -f1) in $reports"

measure() { # measure LABEL OUTPUT COMMAND...
  local label=$1 output=$2
  shift 2
  if /usr/bin/time -v -o "$dir/time" "$@" >"$dir/stdout" 2>"$dir/stderr"; then
    local seconds cpu memory bytes
    seconds=$(awk -F': ' '/Elapsed/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$dir/time")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$dir/time")
    memory=$(awk -F': ' '/Maximum resident/ { printf "%.1f", $2 / 1024 }' "$dir/time")
    if [ "$output" = - ]; then bytes=$(stat -c %s "$dir/stdout"); else bytes=$(du -cb $output | tail -1 | cut -f1); fi
    printf '%-44s %6.2f s %6.2f s CPU %7s MB %10s bytes\n' "$label" "$seconds" "$cpu" "$memory" "$bytes"
  else
    printf '%-44s refused: %s\n' "$label" "$(grep -v '^vornel-batch: skipped' "$dir/stderr" | head -1)"
  fi
}

measure "history --format html (every store)" - "$batch" history "$reports" --format html
measure "history --format json" - "$batch" history "$reports" --format json
measure "history --format text" - "$batch" history "$reports"
measure "history --store store001 --format html" - "$batch" history "$reports" --store store001 --format html
rm -rf "$dir/pages"
mkdir -p "$dir/pages"
measure "history --pages (overview and every store)" "$dir/pages/*" "$batch" history "$reports" --pages "$dir/pages"
if [ -f "$dir/pages/index.html" ]; then
  printf '  %-42s %38s bytes\n' "index.html" "$(stat -c %s "$dir/pages/index.html")"
  largest=$(ls -S "$dir"/pages/*-history.html 2>/dev/null | head -1)
  [ -z "$largest" ] || printf '  %-42s %38s bytes\n' "largest: ${largest##*/}" "$(stat -c %s "$largest")"
fi
measure "history --pages --store store001" "$dir/pages/index.html $dir/pages/store001-history.html" "$batch" history "$reports" --pages "$dir/pages" --store store001
[ "$keep" = 1 ] || rm -rf "$dir"
