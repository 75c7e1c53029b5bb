#!/usr/bin/env bash
# The program and the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, any finding aborts): the unit tests run
# the dealing steps sanitized, the end-to-end and fault tests run the
# sanitized program. Its clock is pinned at link time (tests/pinned_clock.cpp),
# never by libfaketime, whose set-up can deadlock the sanitizer's allocator.
set -euo pipefail
cd "$(dirname "$0")/../.."
echo "sanitizers: asan preset (clang, -fsanitize=address,undefined, no recovery)"
cmake --preset asan
if ! grep -q "^GROUPDEAL_PIN_CLOCK_AT_LINK:BOOL=ON$" build/asan/CMakeCache.txt; then
  echo "sanitizers: the end-to-end tests would run the sanitized program under libfaketime" >&2
  exit 1
fi
echo "sanitizers: end-to-end runs pin the clock at link time; nothing is preloaded"
cmake --build --preset asan -j2
ctest --preset asan -j2
