#!/usr/bin/env bash
# Runs the benchmark once, small and quick, to show that it still builds,
# measures and prints its table. Its figures are printed, never judged here:
# a busy machine must not fail CI on timing.
#
# It runs from a clone of the commit checked out here, alone in an empty
# temporary folder, as a user who has just cloned the repository would: a
# file that reaches beside the repository for something finds nothing there
# and fails this step. The clone holds the commit only, so changes not yet
# committed are not measured (CI always runs a clean clone).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
table=$repo/build/bench/smoke.md

scratch=$(mktemp -d "${TMPDIR:-/tmp}/groupdeal-bench-smoke.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

command -v git >/dev/null || { echo "bench smoke: git not found (Debian package: git)" >&2; exit 1; }
sha=$(git -C "$repo" rev-parse --verify HEAD)
copy=$scratch/groupdeal
git clone --quiet --no-checkout "$repo" "$copy"
git -C "$copy" fetch --quiet "$repo" HEAD
git -C "$copy" -c advice.detachedHead=false checkout --quiet --detach FETCH_HEAD
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "bench smoke: note: uncommitted changes here are not in the clone"
fi

echo "bench smoke: bench/run.sh in a lone clone of ${sha:0:12}, 160-entry rosters, 10 timed runs each, targets reported but not enforced"
rm -f "$table"
cd "$copy"
BENCH_ENTRIES=160 BENCH_RUNS=10 BENCH_WARMUP=2 BENCH_STRICT=0 BENCH_OUT="$table" bash bench/run.sh
test -s "$table"
echo "bench smoke: table written to build/bench/smoke.md"
