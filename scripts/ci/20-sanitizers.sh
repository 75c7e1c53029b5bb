#!/usr/bin/env bash
# The program and the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, any finding aborts): the unit tests run
# the dealing steps sanitized, the end-to-end and fault tests run the
# sanitized program with its clock pinned by libfaketime.
set -euo pipefail
cd "$(dirname "$0")/../.."
echo "sanitizers: asan preset (clang, -fsanitize=address,undefined, no recovery)"
cmake --preset asan
cmake --build --preset asan -j2
ctest --preset asan -j2
