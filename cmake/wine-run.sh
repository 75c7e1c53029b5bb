#!/bin/sh
# Runs a Windows test program under wine, for CTest: "wine-run.sh PROGRAM
# ARGS...", with WINEPREFIX set by the caller.
#
# The first program of a wine server's session starts wine's background
# processes, and they inherit that program's output. CTest waits for the
# output to close, so a test that happens to come first would seem to hang.
# A trivial program run beforehand with nothing attached starts them (or
# finds them running), and the test's output then ends with the test.
#
# On a busy machine wine now and then fails to start a program at all: it
# exits non-zero and the program has written nothing, not even the test
# framework's first line. Such a run says nothing about the program, so it
# is started once more, and says so; a run that wrote anything, or failed
# twice, stands as it is.
#
# CTest's time limit ends the test program itself; the warm-up gets one of
# its own.
set -e
wine=${GROUPDEAL_WINE:-wine}
timeout --kill-after=10 120 "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for try in 1 2; do
  status=0
  "$wine" "$@" >"$output" 2>&1 || status=$?
  if [ "$status" -eq 0 ] || [ -s "$output" ] || [ "$try" -eq 2 ]; then
    cat "$output"
    exit "$status"
  fi
  echo "wine-run: wine exited with $status before $1 wrote anything; starting it once more" >&2
done
