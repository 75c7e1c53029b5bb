#!/usr/bin/env bash
# Fuzzes the roster reader and the deal for 60 s under AddressSanitizer and
# UndefinedBehaviorSanitizer, checking the deal's properties on every input.
set -euo pipefail
cd "$(dirname "$0")/../.."
echo "fuzz: deal_fuzz (libFuzzer, ASan+UBSan) from fuzz/corpus, 60 s"
bash scripts/fuzz.sh 60
