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
# CTest's time limit ends the test program itself; the warm-up gets one of
# its own.
set -e
wine=${GROUPDEAL_WINE:-wine}
timeout --kill-after=10 120 "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
exec "$wine" "$@"
