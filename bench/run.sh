#!/usr/bin/env bash
# Measures one run of groupdeal beside two others doing the same job on the
# same roster:
#   floor     the least any dealer must spend: read the roster once, write
#             each group file once (bench/floor.c)
#   pipeline  what a user would otherwise type: tail | head | shuf | split
#   groupdeal the release build of this program
# For each it counts instructions (callgrind, children included), system
# calls (strace -c -f), peak resident memory (GNU time %M) and the median
# wall time (hyperfine), each also as a ratio to the floor, and prints the
# table in markdown, also written to bench/results/latest.md.
#
# Settings, from the environment:
#   BENCH_ENTRIES  entries per roster (default 1000; groups stay 16)
#   BENCH_RUNS     timed runs per program (default 300)
#   BENCH_WARMUP   untimed runs before each round of them (default 30)
#   BENCH_ROUNDS   rounds the timed runs are split into (default 5)
#   BENCH_OUT      where the table goes (default bench/results/latest.md)
#   BENCH_STRICT   1: exit 1 when groupdeal misses a target (default 0)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
entries=${BENCH_ENTRIES:-1000}
runs=${BENCH_RUNS:-300}
warmup=${BENCH_WARMUP:-30}
rounds=${BENCH_ROUNDS:-5}
out=${BENCH_OUT:-$root/bench/results/latest.md}
# The measuring moves between folders: a relative path is the caller's.
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
strict=${BENCH_STRICT:-0}
groups=16
group_size=$(((entries + groups - 1) / groups))

fail() {
  echo "bench: $*" >&2
  exit 1
}

floor_source="$root/bench/floor.c"
[ -f "$floor_source" ] || fail "the floor program $floor_source is missing"
for tool in gcc cmake ninja valgrind strace hyperfine awk shuf split tail head; do
  command -v "$tool" >/dev/null || fail "$tool not found (install the packages in scripts/packages/bench.txt)"
done
[ -x /usr/bin/time ] || fail "/usr/bin/time not found (Debian package: time)"

# --- build ---------------------------------------------------------------
echo "bench: building the release program in build/bench"
cmake --preset release -B "$root/build/bench" -DGROUPDEAL_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/bench" --target groupdeal -j2 >/dev/null
program="$root/build/bench/groupdeal"

work=$(mktemp -d "${TMPDIR:-/tmp}/groupdeal-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/floor" "$floor_source"

# --- rosters -------------------------------------------------------------
# short: lines of 15 bytes, text cut at "|"
mkdir -p "$work/short" "$work/long" "$work/surplus" "$work/crlf"
awk -v n="$entries" -v size="$group_size" 'BEGIN {
  print n; print size
  for (i = 1; i <= n; i++) printf "S%04d,Name %d|x\n", i % 10000, i
}' >"$work/short/quelm.txt"
# long: lines of 254 bytes, the longest a line can be and still be read whole
awk -v n="$entries" -v size="$group_size" 'BEGIN {
  print n; print size
  pad = "abcdefghijklmnopqrstuvwxyz0123456789"
  for (i = 1; i <= n; i++) {
    line = sprintf("L%04d,Entry %d ", i % 10000, i)
    while (length(line) < 254) line = line pad
    print substr(line, 1, 254)
  }
}' >"$work/long/quelm.txt"
# surplus: the short lines, then as many surplus lines again, which a run
# must not need to read
awk -v n="$entries" -v size="$group_size" 'BEGIN {
  print n; print size
  for (i = 1; i <= n; i++) printf "S%04d,Name %d|x\n", i % 10000, i
  for (i = 1; i <= n; i++) printf "X%04d,Surplus %d\n", i % 10000, i
}' >"$work/surplus/quelm.txt"
# crlf: CR LF line ends, lines of 8 to 80 bytes, every third with "|"
awk -v n="$entries" -v size="$group_size" 'BEGIN {
  printf "%d\r\n%d\r\n", n, size
  pad = "abcdefghijklmnopqrstuvwxyz"
  for (i = 1; i <= n; i++) {
    line = sprintf("M%04d,%d ", i % 10000, i)
    want = 8 + (i * 37) % 73
    while (length(line) < want) line = line pad
    line = substr(line, 1, want)
    if (i % 3 == 0) line = line "|note"
    printf "%s\r\n", line
  }
}' >"$work/crlf/quelm.txt"
rosters=(short long surplus crlf)
describe() {
  case "$1" in
    short) echo "$entries entries, 15-byte lines" ;;
    long) echo "$entries entries, 254-byte lines" ;;
    surplus) echo "$entries entries, 15-byte lines, $entries surplus lines" ;;
    crlf) echo "$entries entries, 8- to 80-byte lines, CR LF" ;;
  esac
}

pipeline="tail -n +3 quelm.txt | head -n $entries | shuf | split -l $group_size -a 1 --additional-suffix=.txt - g"
names=(floor pipeline groupdeal)
commandLine() {
  case "$1" in
    floor) echo "$work/floor" ;;
    pipeline) echo "sh -c '$pipeline'" ;;
    groupdeal) echo "$program" ;;
  esac
}
run() {
  case "$1" in
    floor) "$work/floor" ;;
    pipeline) sh -c "$pipeline" ;;
    groupdeal) "$program" ;;
  esac
}

# --- measures ------------------------------------------------------------
# Instructions of the whole process tree: one callgrind file per process.
countInstructions() {
  local name=$1 tmp="$work/callgrind"
  rm -rf "$tmp" && mkdir "$tmp"
  case "$name" in
    floor) valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$tmp/%p" "$work/floor" ;;
    pipeline) valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$tmp/%p" sh -c "$pipeline" ;;
    groupdeal) valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$tmp/%p" "$program" ;;
  esac >/dev/null 2>&1 || fail "$name failed under valgrind in $(pwd)"
  awk '/^summary:/ { total += $2 } END { print total + 0 }' "$tmp"/*
}
countSystemCalls() {
  local name=$1 trace="$work/strace"
  case "$name" in
    floor) strace -f -c -o "$trace" "$work/floor" ;;
    pipeline) strace -f -c -o "$trace" sh -c "$pipeline" ;;
    groupdeal) strace -f -c -o "$trace" "$program" ;;
  esac >/dev/null 2>&1 || fail "$name failed under strace in $(pwd)"
  awk '$NF == "total" { print $4 }' "$trace"
}
# Largest resident set of the process or of any child it waited for, KiB.
peakMemory() {
  local name=$1 rss="$work/rss"
  case "$name" in
    floor) /usr/bin/time -f %M -o "$rss" "$work/floor" ;;
    pipeline) /usr/bin/time -f %M -o "$rss" sh -c "$pipeline" ;;
    groupdeal) /usr/bin/time -f %M -o "$rss" "$program" ;;
  esac >/dev/null 2>&1 || fail "$name failed under time in $(pwd)"
  tail -n 1 "$rss"
}

# The run times, in seconds one a line, that hyperfine's JSON export gives
# the command named $1.
timesOf() {
  awk -v want="$1" '
    /"command":/ { command = $2; gsub(/[",]/, "", command) }
    /"times":/ { inTimes = 1; next }
    inTimes && /\]/ { inTimes = 0 }
    inTimes && command == want { value = $1; gsub(/,/, "", value); print value }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'
}

declare -A instructions calls memory median
for roster in "${rosters[@]}"; do
  cd "$work/$roster"
  echo "bench: $(describe "$roster"): counting"
  for name in "${names[@]}"; do
    run "$name" >/dev/null 2>&1 || fail "$name failed on the $roster roster"
    instructions[$roster,$name]=$(countInstructions "$name")
    calls[$roster,$name]=$(countSystemCalls "$name")
    memory[$roster,$name]=$(peakMemory "$name")
  done
  # The runs are split into rounds, each round starting with another
  # program, so that a change of load on the machine falls on all three
  # alike; the median is taken over the runs of all rounds.
  echo "bench: $(describe "$roster"): timing, $runs runs each in $rounds rounds"
  for name in "${names[@]}"; do : >"$work/$roster.$name.times"; done
  for ((round = 0; round < rounds; round++)); do
    order=("${names[@]:round % 3}" "${names[@]:0:round % 3}")
    arguments=()
    for name in "${order[@]}"; do arguments+=(--command-name "$name" "$(commandLine "$name")"); done
    hyperfine -N --style none --warmup "$warmup" --runs "$((runs / rounds))" --export-json "$work/$roster.json" \
      "${arguments[@]}" >/dev/null 2>"$work/hyperfine.log" ||
      { cat "$work/hyperfine.log" >&2; fail "hyperfine failed on the $roster roster"; }
    for name in "${names[@]}"; do
      timesOf "$name" <"$work/$roster.json" >>"$work/$roster.$name.times"
    done
  done
  for name in "${names[@]}"; do
    median[$roster,$name]=$(sort -g "$work/$roster.$name.times" |
      awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.3f", m * 1000 }')
  done
done

# --- table ---------------------------------------------------------------
table="$work/table.md"
{
  echo "| roster | program | instructions | x floor | system calls | x floor | peak RSS KiB | x floor | median ms | x floor |"
  echo "| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
  for roster in "${rosters[@]}"; do
    for name in "${names[@]}"; do
      i=${instructions[$roster,$name]} c=${calls[$roster,$name]} m=${memory[$roster,$name]} t=${median[$roster,$name]}
      printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n" "$(describe "$roster")" "$name" \
        "$i" "$(ratio "$i" "${instructions[$roster,floor]}")" \
        "$c" "$(ratio "$c" "${calls[$roster,floor]}")" \
        "$m" "$(ratio "$m" "${memory[$roster,floor]}")" \
        "$t" "$(ratio "$t" "${median[$roster,floor]}")"
    done
  done
  echo
  echo "$(uname -srm), $(gcc --version | head -n 1), $(nproc) cores; median of $runs runs in $rounds rounds, each after $warmup warm-up runs."
} >"$table"

# --- targets -------------------------------------------------------------
# groupdeal against the floor: instructions at most 3x (4x with 254-byte lines),
# system calls at most 8 more, peak memory at most 1 MiB more, median wall
# time at most 1.15x; and below the pipeline on every figure.
missed=0
{
  echo
  echo "Targets for groupdeal:"
  for roster in "${rosters[@]}"; do
    f=floor g=groupdeal p=pipeline
    checks=()
    # The instruction targets are set for short and for 254-byte lines; the
    # CR LF roster is measured for what it shows, without one.
    limit=3
    [ "$roster" = long ] && limit=4
    [ "$roster" = crlf ] ||
      checks+=("instructions <= ${limit}x floor|$(awk -v g="${instructions[$roster,$g]}" -v f="${instructions[$roster,$f]}" -v l="$limit" 'BEGIN { print (g <= l * f) }')")
    checks+=(
      "system calls <= floor + 8|$(awk -v g="${calls[$roster,$g]}" -v f="${calls[$roster,$f]}" 'BEGIN { print (g <= f + 8) }')"
      "peak RSS <= floor + 1024 KiB|$(awk -v g="${memory[$roster,$g]}" -v f="${memory[$roster,$f]}" 'BEGIN { print (g <= f + 1024) }')"
      "median <= 1.15x floor|$(awk -v g="${median[$roster,$g]}" -v f="${median[$roster,$f]}" 'BEGIN { print (g <= 1.15 * f) }')"
      "below the pipeline on every figure|$(awk -v gi="${instructions[$roster,$g]}" -v pi="${instructions[$roster,$p]}" \
        -v gc="${calls[$roster,$g]}" -v pc="${calls[$roster,$p]}" -v gm="${memory[$roster,$g]}" -v pm="${memory[$roster,$p]}" \
        -v gt="${median[$roster,$g]}" -v pt="${median[$roster,$p]}" 'BEGIN { print (gi < pi && gc < pc && gm < pm && gt < pt) }')"
    )
    for check in "${checks[@]}"; do
      if [ "${check#*|}" = 1 ]; then
        verdict=met
      else
        verdict=MISSED
        missed=$((missed + 1))
      fi
      echo "- $(describe "$roster"): ${check%|*}: $verdict"
    done
  done
} >>"$table"

mkdir -p "$(dirname "$out")"
cp "$table" "$out"
echo
cat "$table"
echo
echo "bench: table written to $out"
if [ "$missed" -gt 0 ] && [ "$strict" = 1 ]; then
  fail "$missed target(s) missed"
fi
