#!/usr/bin/env bash
# Runs the benchmark once, small and quick, to show that it still builds,
# measures and prints its table. Its figures are printed, never judged here:
# a busy machine must not fail CI on timing.
set -euo pipefail
cd "$(dirname "$0")/../.."
echo "bench smoke: bench/run.sh on 160-entry rosters, 10 timed runs each, targets reported but not enforced"
BENCH_ENTRIES=160 BENCH_RUNS=10 BENCH_WARMUP=2 BENCH_STRICT=0 BENCH_OUT=build/bench/smoke.md bash bench/run.sh
test -s build/bench/smoke.md
echo "bench smoke: table written to build/bench/smoke.md"
