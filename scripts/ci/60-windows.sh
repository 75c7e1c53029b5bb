#!/usr/bin/env bash
# The Windows program: cross-builds groupdeal.exe and the unit tests with
# MinGW-w64 (preset mingw), runs the unit tests under wine through CTest,
# then runs the Linux end-to-end tests against groupdeal.exe under wine:
# the same expected bytes, exit codes and messages as the Linux program.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "windows: cross build with $(x86_64-w64-mingw32-g++-posix --version | head -n 1), $(wine --version 2>/dev/null)"
cmake --preset mingw
cmake --build --preset mingw -j2

exe=build/mingw/groupdeal.exe
echo "windows: DLLs $exe imports (only Windows' own: the compiler's runtime is linked in)"
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
echo "$imports" | sed 's/^/  /'
if echo "$imports" | grep -viqE '^(kernel32|msvcrt|ucrtbase|api-ms-win-.*)\.dll$'; then
  echo "windows: $exe needs a DLL that Windows does not ship" >&2
  exit 1
fi

# One wine server for the whole step, started with the real clock together
# with wine's background processes. The wine server times its own shutdown
# on the monotonic clock: started by a program under a libfaketime that
# freezes that clock too, it never shuts down, and its helpers keep the
# step's output open. So libfaketime is only ever told to pin the calendar
# clock (FAKETIME_DONT_FAKE_MONOTONIC=1), and every wine run has a limit.
# The build has already set up the prefix.
export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all
wineserver --persistent
trap 'wineserver --kill || true' EXIT
# A step stopped at its limit still takes the wine server down.
trap 'exit 143' TERM INT
timeout --kill-after=10 120 wine cmd /c exit </dev/null >/dev/null 2>&1

echo "windows: unit tests under wine"
ctest --preset mingw -j2

echo "windows: end-to-end tests (the Linux runner from the release build) against $exe under wine"
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target end_to_end_tests
# NO_FAKE_STAT keeps libfaketime away from file times: wine compares them to
# decide whether the prefix needs updating, which takes seconds each time.
# The runner kills any one run that takes over 120 s and fails its test.
NO_FAKE_STAT=1 GROUPDEAL_PROGRAM="$PWD/$exe" GROUPDEAL_LAUNCHER=wine \
  timeout --kill-after=10 900 build/release/tests/end_to_end_tests

echo "windows: examples/quelm.txt dealt at the same second by both programs"
scratch=$(mktemp -d)
trap 'wineserver --kill || true; rm -rf "$scratch"' EXIT
mkdir "$scratch/linux" "$scratch/windows"
cp examples/quelm.txt "$scratch/linux/"
cp examples/quelm.txt "$scratch/windows/"
pin=(timeout --kill-after=10 120 env LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
  FAKETIME=1765000000 FAKETIME_FMT=%s FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1)
root=$PWD
(cd "$scratch/linux" && "${pin[@]}" "$root/build/release/groupdeal" </dev/null)
(cd "$scratch/windows" && "${pin[@]}" wine "$root/$exe" </dev/null)
diff -r "$scratch/linux" "$scratch/windows"
ls "$scratch/windows"
echo "windows: identical group files; all Windows checks passed"
