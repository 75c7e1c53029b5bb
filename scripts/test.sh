#!/usr/bin/env bash
# Installs what is missing, builds, and runs every check: each step in
# scripts/ci/ in name order, stopping at the first that fails.
#
# Every step runs under a time limit of its own (limitOf below). A step
# that hangs is stopped with everything it started, and the run fails
# naming the step and its limit, rather than sitting until CI gives up.
set -euo pipefail
cd "$(dirname "$0")/.."

# Seconds a step may take: several times what it takes on a fresh CI
# machine, which is well under the 90 minutes CI allows in all.
limitOf() {
  case "$1" in
    install-deps) echo 2700 ;;  # downloads and unpacks about a gigabyte: three browsers, wine, cross compilers
    30-fuzz.sh) echo 600 ;;     # 60 s of fuzzing and its build
    *) echo 1200 ;;
  esac
}

# Runs "$@" as step $1 under its limit: TERM at the limit, KILL 30 s later.
runStep() {
  local name=$1 limit status=0 started=$SECONDS
  shift
  limit=$(limitOf "$name")
  echo
  echo "=== $name (limit ${limit} s)"
  timeout --kill-after=30 "$limit" "$@" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "=== $name FAILED: still running after its limit of ${limit} s, stopped" >&2
    exit 1
  elif [ "$status" -ne 0 ]; then
    echo "=== $name FAILED (exit $status) after $((SECONDS - started)) s" >&2
    exit "$status"
  fi
  echo "=== $name passed in $((SECONDS - started)) s"
}

runStep install-deps bash scripts/install-deps.sh
for step in scripts/ci/[0-9][0-9]-*.sh; do
  runStep "${step#scripts/ci/}" bash "$step"
done
echo
echo "All checks passed."
