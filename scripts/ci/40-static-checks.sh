#!/usr/bin/env bash
# Static checks of the program's sources (src/) and the fuzz target (fuzz/):
# clang-tidy with the checked-in .clang-tidy and cppcheck, both on the
# compile commands of a clang configuration. Any finding fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/static-checks
# Configuring is enough: the checks need the compile commands, not objects.
cmake --preset fuzz -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
sources=(src/*.cpp fuzz/*.cpp)

echo "static checks: clang-tidy ($(clang-tidy --version | grep -o 'version [0-9.]*')) on ${#sources[@]} files"
log="$build/clang-tidy.log"
status=0
printf '%s\n' "${sources[@]}" | xargs -P 2 -n 1 clang-tidy --quiet -p "$build" >"$log" 2>&1 || status=$?
grep -v ' warnings generated\.$' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "static checks: clang-tidy FAILED" >&2
  exit 1
fi
echo "static checks: clang-tidy clean"

echo "static checks: $(cppcheck --version)"
cppcheck --project="$build/compile_commands.json" --std=c++17 --library=posix \
  --enable=warning,style,performance,portability --inline-suppr \
  --error-exitcode=1 --quiet
echo "static checks: cppcheck clean"
