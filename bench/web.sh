#!/usr/bin/env bash
# The page's budgets: builds build/web/index.html (preset web), prints its
# size, and times deals of a 1000-entry roster in headless Chromium, from
# the click on Deal to the end of the frame that draws the groups
# (web/bench/deal_timing.mjs), printing the median over the deals.
#
# Budgets: the page, WebAssembly and all, at most 300 KB (307200 bytes)
# uncompressed; the median deal under 20 ms.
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

echo "bench web: timing ${BENCH_WEB_DEALS:-200} deals of 1000 entries into 16 groups in headless Chromium"
timings=$(GROUPDEAL_PAGE="$root/$page" timeout --kill-after=10 400 node web/bench/deal_timing.mjs)
value() { echo "$timings" | awk -v key="$1" '$1 == key { print $2 }'; }
median=$(value median_ms)

verdict() { if [ "$1" = 1 ]; then echo met; else echo MISSED; fi; }
size_met=$(awk -v s="$size" -v b="$size_budget" 'BEGIN { print (s <= b) }')
time_met=$(awk -v t="$median" -v b="$time_budget_ms" 'BEGIN { print (t < b) }')
echo
echo "| measure | value | budget | verdict |"
echo "| --- | ---: | ---: | --- |"
printf "| page size, WebAssembly inside, uncompressed | %s bytes (%.1f KB) | 300 KB | %s |\n" \
  "$size" "$(awk -v s="$size" 'BEGIN { print s / 1024 }')" "$(verdict "$size_met")"
printf "| median click to groups drawn, 1000 entries (%s deals) | %s ms | under 20 ms | %s |\n" \
  "$(value deals)" "$median" "$(verdict "$time_met")"
printf "| spread: 10th / 90th percentile, slowest | %s / %s ms, %s ms | | |\n" \
  "$(value p10_ms)" "$(value p90_ms)" "$(value max_ms)"
echo
echo "$(dpkg-query -W -f='chromium ${Version}' chromium), emscripten $(emcc --version | sed -n 1p | grep -o '[0-9][0-9.]*[0-9]' | sed -n 1p), $(nproc) cores"
if [ "$strict" = 1 ] && { [ "$size_met" != 1 ] || [ "$time_met" != 1 ]; }; then
  echo "bench web: a budget was missed" >&2
  exit 1
fi
