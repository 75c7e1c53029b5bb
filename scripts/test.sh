#!/usr/bin/env bash
# Installs what is missing, builds, and runs every check: each step in
# scripts/ci/ in name order, stopping at the first that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
for step in scripts/ci/[0-9][0-9]-*.sh; do
  echo
  echo "=== ${step#scripts/ci/}"
  started=$SECONDS
  bash "$step"
  echo "=== ${step#scripts/ci/} passed in $((SECONDS - started)) s"
done
echo
echo "All checks passed."
