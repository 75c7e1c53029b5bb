#!/usr/bin/env bash
# The release build with gcc and the whole test suite.
set -euo pipefail
cmake --preset release
cmake --build --preset release -j2
ctest --preset release -j2
