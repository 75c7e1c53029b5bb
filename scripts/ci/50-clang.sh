#!/usr/bin/env bash
# Both compilers, warning-free: the clang build and its whole test suite
# with every warning an error, then the gcc release build compiled the same
# way (its tests ran in 10-release-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "clang: $(clang++ --version | head -n 1); warnings are errors"
cmake --preset clang -DCMAKE_CXX_FLAGS=-Werror
cmake --build --preset clang -j2
ctest --preset clang -j2

echo "gcc: $(g++ --version | head -n 1); warnings are errors"
cmake --preset release -B build/release-werror -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build build/release-werror -j2
echo "clang and gcc: warning-free builds, clang's tests passed"
