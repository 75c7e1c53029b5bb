#!/usr/bin/env bash
# The Debian source package (debian/), built as a distribution builds it,
# from fresh clones of the last commit:
# - debian/changelog is in step with CHANGELOG.md, and
#   scripts/debian-changelog.sh keeps it so: an Unreleased section gets no
#   entry (only a note), a new version's heading makes --check fail until
#   the file is written again, with the new version as its newest entry;
# - the upstream tarball from git archive, then dpkg-buildpackage -us -uc
#   in two clones at paths of different lengths: the first runs the tests
#   during the build, the second, minutes later, is built as an ordinary
#   user (nobody) with DEB_BUILD_OPTIONS=nocheck, umask 077 and another
#   time zone; their .deb files (the program's and its -dbgsym) must be
#   the same bytes;
# - lintian on the .dsc, the .changes and the .deb: an error or a warning
#   fails, info, pedantic and experimental tags are shown;
# - the binary package against the upstream one cpack makes: the same
#   files and control fields, the same manual page, copyright file and
#   changelogs, the program hardened and stripped alike;
# - the autopkgtest (debian/tests) on this machine (autopkgtest's null
#   testbed, which installs the package here, so run as root); the package
#   is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/../.."
step=debian-source
source scripts/ci/fresh-clones.sh
cleanup() {
  rm -rf "$work"
  if dpkg-query -W -f='${Status}' groupdeal 2>/dev/null | grep -q 'install ok installed'; then
    dpkg -r groupdeal >/dev/null
  fi
}
trap cleanup EXIT

# Runs "$@" with its output in $work/log; shows its end, or all of it and
# stops when it fails.
logged() {
  if ! "$@" >"$work/log" 2>&1; then
    tail -n 100 "$work/log" >&2
    fail "failed: $*"
  fi
}

echo "debian-source: debian/changelog is made from CHANGELOG.md"
edits="$work/changelog/groupdeal"
cloneAt "$edits"
bash "$edits/scripts/debian-changelog.sh" --check
released=$(cd "$edits" && dpkg-parsechangelog -S Version)
# An Unreleased section above the newest version, unless the commit has one.
if ! grep -q '^## Unreleased$' "$edits/CHANGELOG.md"; then
  awk '!done && /^## / { print "## Unreleased\n\n- A change not released yet.\n"; done = 1 } { print }' \
    "$edits/CHANGELOG.md" >"$work/edited"
  cat "$work/edited" >"$edits/CHANGELOG.md"
fi
bash "$edits/scripts/debian-changelog.sh" --check 2>"$work/stderr" ||
  fail "an Unreleased section put debian/changelog out of step: $(cat "$work/stderr")"
grep -q '^debian-changelog: note: CHANGELOG.md has a section above .* (## Unreleased)' "$work/stderr" ||
  fail "no note of the Unreleased section: $(cat "$work/stderr")"
echo "  an Unreleased section: in step, noted: $(cat "$work/stderr")"
sed -i '0,/^## Unreleased$/s//## 9.9.9 - 2027-01-02/' "$edits/CHANGELOG.md"
status=0
bash "$edits/scripts/debian-changelog.sh" --check 2>"$work/stderr" || status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/stderr")" -eq 1 ] ||
  fail "a new version in CHANGELOG.md only: exit code $status, not 1 with one line: $(cat "$work/stderr")"
echo "  a new version's heading (exit code 1): $(cat "$work/stderr")"
(cd "$edits" && bash scripts/debian-changelog.sh && bash scripts/debian-changelog.sh --check) >/dev/null
entries="$(cd "$edits" && dpkg-parsechangelog -S Version), then $(cd "$edits" && dpkg-parsechangelog --offset 1 --count 1 -S Version)"
[ "$entries" = "9.9.9-1, then $released" ] ||
  fail "written again, debian/changelog's newest entries are $entries"
[ "$(cd "$edits" && dpkg-parsechangelog -S Date)" = "Sat, 02 Jan 2027 00:00:00 +0000" ] ||
  fail "the new entry is dated $(cd "$edits" && dpkg-parsechangelog -S Date)"
echo "  written again: newest entries $entries"

first="$work/a/groupdeal"
second="$work/a-folder-with-a-much-longer-name/and-one-more-level/groupdeal"
cloneAt "$first"
cloneAt "$second"
version=$(cd "$first" && dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="groupdeal_${version}_$arch.deb"
dbgsym="groupdeal-dbgsym_${version}_$arch.deb"
# dpkg-buildpackage takes SOURCE_DATE_EPOCH from debian/changelog when it is
# not set, as a distribution's build does.
unset SOURCE_DATE_EPOCH

echo "debian-source: dpkg-buildpackage -us -uc in $first (tests run during the build)"
started=$SECONDS
(cd "$first" && bash scripts/source-tarball.sh --orig)
(cd "$first" && logged dpkg-buildpackage -us -uc -j2)
grep -E '^[0-9]+% tests passed' "$work/log" || fail "the build ran no tests"
tail -n 8 "$work/log"
echo "debian-source: built in $((SECONDS - started)) s"

# Rules-Requires-Root: no, so the second build runs as an ordinary user
# (nobody, when this step runs as root) and without fakeroot.
builder=(env)
if [ "$(id -u)" -eq 0 ]; then
  builder=(setpriv "--reuid=$(id -u nobody)" "--regid=$(id -g nobody)" --clear-groups env "HOME=$work")
fi
echo "debian-source: dpkg-buildpackage -us -uc in $second (as $("${builder[@]}" id -un); nocheck, umask 077, TZ Pacific/Auckland)"
started=$SECONDS
(cd "$second" && bash scripts/source-tarball.sh --orig)
chmod 755 "$work"
chown -R "$("${builder[@]}" id -u):$("${builder[@]}" id -g)" "$(dirname "$second")"
(
  umask 077
  cd "$second"
  TZ=Pacific/Auckland DEB_BUILD_OPTIONS=nocheck logged "${builder[@]}" dpkg-buildpackage -us -uc -j2
)
chown -R "$(id -u):$(id -g)" "$(dirname "$second")"
if grep -E '^[0-9]+% tests passed' "$work/log"; then
  fail "DEB_BUILD_OPTIONS=nocheck still ran the tests"
fi
echo "debian-source: built in $((SECONDS - started)) s"

echo "debian-source: the two builds give the same bytes"
(cd "$(dirname "$first")" && sha256sum "$deb" "$dbgsym")
(cd "$(dirname "$second")" && sha256sum "$deb" "$dbgsym")
for file in "$deb" "$dbgsym"; do
  a="$(dirname "$first")/$file"
  b="$(dirname "$second")/$file"
  if ! cmp "$a" "$b"; then
    diff <(dpkg-deb --contents "$a") <(dpkg-deb --contents "$b") >&2 || true
    fail "$file differs between the two builds"
  fi
done

echo "debian-source: lintian (errors and warnings fail; info, pedantic and experimental tags are shown)"
for file in "groupdeal_${version}.dsc" "groupdeal_${version}_$arch.changes" "$deb"; do
  status=0
  lintian --fail-on error,warning --info --display-info --pedantic --display-experimental \
    "$(dirname "$first")/$file" >"$work/lintian" 2>&1 || status=$?
  # lintian says it would rather not run as root, and then runs.
  grep -v '^running with root privileges is not recommended!$' "$work/lintian" || true
  [ "$status" -eq 0 ] || fail "lintian reports an error or a warning on $file (exit code $status)"
  echo "  $file: no error, no warning"
done

echo "debian-source: the binary package holds what the upstream one (cpack) holds"
(
  cd "$second"
  logged cmake --preset release -B build/package -DGROUPDEAL_BUILD_TESTS=OFF
  logged cmake --build build/package -j2
  logged cpack --config build/package/CPackConfig.cmake -B build/package
)
upstream=$(ls "$second"/build/package/groupdeal_*.deb)
debian="$(dirname "$first")/$deb"
# Each file's and folder's mode, owner and path; dpkg-deb packs the top
# folder as ./ itself, where cpack does not.
listing() {
  dpkg-deb --contents "$1" | awk '$NF != "./" { print $1, $2, $NF }'
}
diff <(listing "$upstream") <(listing "$debian") || fail "the two packages hold different files"
listing "$debian" | sed 's/^/  /'
fields=(Package Version Architecture Maintainer Depends Suggests Section Priority Description)
diff <(dpkg-deb --field "$upstream" "${fields[@]}") <(dpkg-deb --field "$debian" "${fields[@]}") ||
  fail "the two packages' control fields differ"
dpkg-deb --field "$debian" Package Version Architecture Depends | sed 's/^/  /'
dpkg-deb --extract "$upstream" "$work/upstream"
dpkg-deb --extract "$debian" "$work/debian"
for file in usr/share/doc/groupdeal/copyright usr/share/doc/groupdeal/changelog.gz \
  usr/share/doc/groupdeal/changelog.Debian.gz usr/share/man/man1/groupdeal.1.gz; do
  diff <(zcat -f "$work/upstream/$file") <(zcat -f "$work/debian/$file") >&2 || fail "/$file differs"
done
echo "  the same manual page, copyright file and changelogs"
program="$work/debian/usr/bin/groupdeal"
# As 70-package.sh: Debian 12's own start-up files carry no control-flow
# protection marks.
hardening-check --nocfprotection "$program"
for section in .comment .note; do
  if readelf -S -W "$program" | sed -n 's/^ *\[ *[0-9]*\] //p' | awk '{ print $1 }' | grep -qxF "$section"; then
    fail "the packed program still has its $section section"
  fi
done
echo "  stripped of .comment and .note"

echo "debian-source: autopkgtest on this machine (null testbed)"
[ "$(id -u)" -eq 0 ] || fail "autopkgtest's null testbed installs the package here: run this step as root"
status=0
timeout --kill-after=30 900 autopkgtest --output-dir "$work/autopkgtest" \
  "$(dirname "$first")/$deb" "$(dirname "$first")/groupdeal_${version}.dsc" -- null >"$work/log" 2>&1 || status=$?
cat "$work/autopkgtest"/*-stdout 2>/dev/null || true
cat "$work/autopkgtest/summary" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log" >&2
  fail "autopkgtest failed (exit code $status)"
fi
echo "debian-source: built twice to the same bytes, no lintian error or warning, the upstream package's files, autopkgtest passed"
