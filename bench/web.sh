#!/usr/bin/env bash
# The page's budgets: builds build/web/index.html (preset web), prints its
# size, and times deals in headless Chromium, from the click on Deal to the
# end of the frame that draws the groups (web/bench/deal_timing.mjs): of a
# 1000-entry roster file, and of 999 names written on the page, which the
# click also turns into roster bytes. Prints the median over the deals.
#
# Budgets: the page, WebAssembly and all, at most 300 KB (307200 bytes)
# uncompressed; the median deal under 20 ms, either way in.
#
# Settings, from the environment:
#   BENCH_WEB_DEALS   timed deals (default 200)
#   BENCH_WEB_WARMUP  untimed deals before them (default 20)
#   BENCH_STRICT      1: exit 1 when a budget is missed (default 0)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
strict=${BENCH_STRICT:-0}
size_budget=307200
time_budget_ms=20

echo "bench web: npm packages and the page (preset web)"
if [ ! -f web/node_modules/.package-lock.json ]; then
  (cd web && timeout --kill-after=10 600 npm ci --no-audit --no-fund >/dev/null)
fi
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
page=build/web/index.html
size=$(stat -c %s "$page")

echo "bench web: timing ${BENCH_WEB_DEALS:-200} deals of a 1000-entry file, then of 999 written names, into 16 groups in headless Chromium"
file_timings=$(GROUPDEAL_PAGE="$root/$page" BENCH_WEB_WAY=file timeout --kill-after=10 400 node web/bench/deal_timing.mjs)
names_timings=$(GROUPDEAL_PAGE="$root/$page" BENCH_WEB_WAY=names timeout --kill-after=10 400 node web/bench/deal_timing.mjs)
value() { echo "$1" | awk -v key="$2" '$1 == key { print $2 }'; }

verdict() { if [ "$1" = 1 ]; then echo met; else echo MISSED; fi; }
size_met=$(awk -v s="$size" -v b="$size_budget" 'BEGIN { print (s <= b) }')
time_met() { awk -v t="$(value "$1" median_ms)" -v b="$time_budget_ms" 'BEGIN { print (t < b) }'; }
file_met=$(time_met "$file_timings")
names_met=$(time_met "$names_timings")
echo
echo "| measure | value | budget | verdict |"
echo "| --- | ---: | ---: | --- |"
printf "| page size, WebAssembly inside, uncompressed | %s bytes (%.1f KB) | 300 KB | %s |\n" \
  "$size" "$(awk -v s="$size" 'BEGIN { print s / 1024 }')" "$(verdict "$size_met")"
for way in file names; do
  if [ "$way" = file ]; then
    timings=$file_timings met=$file_met what="a 1000-entry roster file"
  else
    timings=$names_timings met=$names_met what="999 written names"
  fi
  printf "| median click to groups drawn, %s (%s deals) | %s ms | under 20 ms | %s |\n" \
    "$what" "$(value "$timings" deals)" "$(value "$timings" median_ms)" "$(verdict "$met")"
  printf "| spread: 10th / 90th percentile, slowest | %s / %s ms, %s ms | | |\n" \
    "$(value "$timings" p10_ms)" "$(value "$timings" p90_ms)" "$(value "$timings" max_ms)"
done
echo
echo "$(dpkg-query -W -f='chromium ${Version}' chromium), emscripten $(emcc --version | sed -n 1p | grep -o '[0-9][0-9.]*[0-9]' | sed -n 1p), $(nproc) cores"
if [ "$strict" = 1 ] && { [ "$size_met" != 1 ] || [ "$file_met" != 1 ] || [ "$names_met" != 1 ]; }; then
  echo "bench web: a budget was missed" >&2
  exit 1
fi
