#!/usr/bin/env bash
# The arm64 Debian package, cross-built (preset cross-arm64): packs it with
# CPack as the amd64 one is packed, checks its files and fields, runs
# lintian on it (any error or warning fails the step), checks the packed
# program's hardening with the target's binutils, deals the example roster
# with the packed program under qemu-user. That it is reproducible is
# checked with the other packages, in 75-reproducible.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "arm64 package: $*" >&2
  exit 1
}

# The cross step has built the program and the tests; this packs only.
cmake --preset cross-arm64 >/dev/null
cmake --build --preset cross-arm64 -j2
rm -f build/cross-arm64/groupdeal_*.deb
(cd build/cross-arm64 && cpack -G DEB)
deb=$(ls build/cross-arm64/groupdeal_*_arm64.deb)
echo "arm64 package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Section Depends Maintainer
[ "$(dpkg-deb --field "$deb" Architecture)" = arm64 ] || fail "not an arm64 package"
[ "${deb##*/}" = "groupdeal_$(dpkg-deb --field "$deb" Version)_arm64.deb" ] || fail "named ${deb##*/}"

echo "arm64 package: holds the program, its manual page, copyright file and changelogs, nothing else"
files=$(dpkg-deb --contents "$deb" | awk '{ print $NF }' | grep -v '/$' | sort)
expected=$(printf '%s\n' ./usr/bin/groupdeal ./usr/share/doc/groupdeal/changelog.Debian.gz \
  ./usr/share/doc/groupdeal/changelog.gz ./usr/share/doc/groupdeal/copyright ./usr/share/man/man1/groupdeal.1.gz)
if [ "$files" != "$expected" ]; then
  echo "$files" >&2
  fail "unexpected contents"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb --extract "$deb" "$work/unpacked"
program="$work/unpacked/usr/bin/groupdeal"
file "$program"
file "$program" | grep -q 'ELF 64-bit LSB pie executable, ARM aarch64' || fail "the packed program is not an arm64 PIE"

echo "arm64 package: lintian (errors and warnings fail; info and pedantic tags are shown)"
status=0
lintian --fail-on error,warning --info --pedantic --display-info "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian" || true
[ "$status" -eq 0 ] || fail "lintian reports an error or a warning (exit code $status)"
echo "arm64 package: lintian clean"

echo "arm64 package: the packed program is hardened as the amd64 one is"
# hardening-check reads the program with readelf and objdump; this
# machine's objdump cannot disassemble arm64, the cross binutils can.
mkdir "$work/tools"
ln -s "$(command -v aarch64-linux-gnu-objdump)" "$work/tools/objdump"
ln -s "$(command -v aarch64-linux-gnu-readelf)" "$work/tools/readelf"
PATH="$work/tools:$PATH" hardening-check --nocfprotection "$program"

echo "arm64 package: the packed program deals examples/quelm.txt under qemu-user"
mkdir "$work/deal"
cp examples/quelm.txt "$work/deal/"
(cd "$work/deal" && timeout --kill-after=10 60 qemu-aarch64 -L /usr/aarch64-linux-gnu "$program" </dev/null) ||
  fail "the packed program did not deal the roster (exit code $?)"
[ -s "$work/deal/A.txt" ] || fail "the packed program wrote no A.txt"
ls "$work/deal"

echo "arm64 package: ${deb##*/} lintian clean and hardened (75-reproducible.sh builds it twice more)"
