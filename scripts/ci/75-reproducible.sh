#!/usr/bin/env bash
# A reproducible release: runs scripts/release.sh twice, in two fresh clones
# of the last commit in folders of different path lengths, each building in
# a temporary folder of a different length (TMPDIR), and requires the two
# dist/groupdeal-VERSION folders to hold the same files, byte for byte: the
# amd64 and arm64 Debian packages, the Windows zip, the page, the sources
# and SHA256SUMS, which `sha256sum -c` must accept. The second run starts
# from a different setting (umask 077, another time zone, SOURCE_DATE_EPOCH
# 1, CXXFLAGS -g), all of which release.sh must keep out of the bytes.
# Before that, release.sh's refusals: an uncommitted change, an untracked
# file and a CHANGELOG.md version that is not the program's are each refused
# with one line on standard error and exit code 2, and nothing written.
set -euo pipefail
cd "$(dirname "$0")/../.."
step=reproducible
source scripts/ci/fresh-clones.sh
trap 'rm -rf "$work"' EXIT

echo "reproducible: release.sh refuses, writing nothing:"
refusals="$work/refusals"
refusalTmp="$work/refusal-tmp"
cloneAt "$refusals"
mkdir "$refusalTmp"
# Runs release.sh in $refusals; it must refuse as $1 says.
expectRefusal() {
  local what=$1 status=0
  (cd "$refusals" && TMPDIR="$refusalTmp" timeout --kill-after=10 60 bash scripts/release.sh) \
    >"$work/stdout" 2>"$work/stderr" || status=$?
  [ "$status" -eq 2 ] || fail "$what: exit code $status, not 2: $(cat "$work/stdout" "$work/stderr")"
  [ ! -s "$work/stdout" ] || fail "$what: printed on standard output: $(cat "$work/stdout")"
  [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "$what: not one line on standard error: $(cat "$work/stderr")"
  [ ! -e "$refusals/dist" ] || fail "$what: wrote dist/"
  [ -z "$(ls -A "$refusalTmp")" ] || fail "$what: left $(ls -A "$refusalTmp") in its temporary folder"
  echo "  $what (exit code 2): $(cat "$work/stderr")"
}
echo "a change not committed" >>"$refusals/README.md"
expectRefusal "a changed file"
git -C "$refusals" checkout --quiet -- README.md
touch "$refusals/forgotten.cpp"
expectRefusal "an untracked file"
rm "$refusals/forgotten.cpp"
sed -i '0,/^## [0-9]/s/^## [0-9][0-9.]* - /## 9.9.9 - /' "$refusals/CHANGELOG.md"
git -C "$refusals" -c user.name=ci -c user.email=ci@example.org commit --quiet -m "9.9.9 in the changelog only" \
  -- CHANGELOG.md
expectRefusal "a CHANGELOG.md version that is not the program's"

short="$work/a"
long="$work/a-folder-with-a-much-longer-name/and-one-more-level/groupdeal"
cloneAt "$short"
cloneAt "$long"
mkdir -p "$work/t" "$work/a-much-longer-temporary-folder/for-the-second-release"

echo "reproducible: release.sh in $short"
(cd "$short" && TMPDIR="$work/t" bash scripts/release.sh)
echo "reproducible: release.sh in $long (umask 077, TZ Pacific/Auckland, SOURCE_DATE_EPOCH 1, CXXFLAGS -g)"
(
  umask 077
  cd "$long"
  TMPDIR="$work/a-much-longer-temporary-folder/for-the-second-release" TZ=Pacific/Auckland SOURCE_DATE_EPOCH=1 \
    CXXFLAGS=-g bash scripts/release.sh
)

first=$(cd "$short/dist" && echo groupdeal-*)
[ -d "$short/dist/$first" ] || fail "the first run made no dist/groupdeal-VERSION"
[ -d "$long/dist/$first" ] || fail "the second run made no dist/$first"
version=${first#groupdeal-}
expected=$(printf '%s\n' SHA256SUMS "groupdeal-$version-win64.zip" "groupdeal-$version.html" \
  "groupdeal-$version.tar.gz" "groupdeal_${version}-1_amd64.deb" "groupdeal_${version}-1_arm64.deb" | LC_ALL=C sort)
for tree in "$short" "$long"; do
  files=$(cd "$tree/dist/$first" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
  [ "$files" = "$expected" ] || fail "${tree#"$work"/}/dist/$first holds: $(echo "$files" | tr '\n' ' ')"
done

echo "reproducible: sha256sum -c SHA256SUMS in each"
(cd "$short/dist/$first" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS of the first run does not match its files"
(cd "$long/dist/$first" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS of the second run does not match its files"

status=0
while read -r file; do
  a="$short/dist/$first/$file"
  b="$long/dist/$first/$file"
  cmp -s "$a" "$b" && continue
  echo "reproducible: $file differs between the two runs:" >&2
  case "$file" in
    *.deb) diff <(dpkg-deb --contents "$a") <(dpkg-deb --contents "$b") >&2 || true ;;
    *.zip) diff <(unzip -Zv "$a") <(unzip -Zv "$b") >&2 || true ;;
    *.tar.gz) diff <(tar -tvzf "$a") <(tar -tvzf "$b") >&2 || true ;;
  esac
  cmp "$a" "$b" >&2 || true
  status=1
done <<<"$expected"
[ "$status" -eq 0 ] || fail "the release is not reproducible"
echo "reproducible: dist/$first is the same bytes from both runs:"
sed 's/^/  /' "$short/dist/$first/SHA256SUMS"
