#!/usr/bin/env bash
# The Linux program on other processors: cross-builds groupdeal and its
# tests for arm64, armhf, i386 and s390x with Debian's cross compilers
# (presets cross-*), and runs the unit and end-to-end tests of each under
# qemu-user through CTest. These are where a byte-exact dealer can break:
# char is unsigned on Arm, size_t, long and the C library's default time_t
# are 32 bits on armhf and i386, and s390x stores integers big-endian. The
# end-to-end tests pin the clock past 2038 (2^31 and 2^32 seconds and
# after), which every build must deal as it does on this machine.
set -euo pipefail
cd "$(dirname "$0")/../.."

summary=()
for arch in arm64 armhf i386 s390x; do
  started=$SECONDS
  echo "cross: $arch"
  cmake --preset "cross-$arch" >/dev/null
  cmake --build --preset "cross-$arch" -j2
  built=$((SECONDS - started))
  file "build/cross-$arch/groupdeal"
  ctest --preset "cross-$arch" -j2 | tee "build/cross-$arch/ctest.log"
  count=$(sed -n 's/^.* tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "build/cross-$arch/ctest.log")
  summary+=("$(printf '%-6s %3s tests passed, build %3d s, tests %3d s' "$arch" "$count" "$built" \
    $((SECONDS - started - built)))")
done
echo "cross: all four builds pass their tests under qemu-user"
printf '  %s\n' "${summary[@]}"
