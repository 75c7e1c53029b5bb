#!/usr/bin/env bash
# Reproducible packages: builds the Debian packages (amd64, and arm64 with
# the cross compiler) and the Windows download twice, from two fresh clones of the last commit in folders of different
# path lengths and at different times, and checks that each pair is the
# same bytes (sha256). The first build is given SOURCE_DATE_EPOCH from the
# last commit, as a packager would set it; the second is left without it,
# so the build takes the same time from git. Both build with umask 022, as
# Debian's package builds do: cpack gives the three parts of a .deb the
# file modes the umask leaves.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

fail() {
  echo "reproducible: $*" >&2
  exit 1
}

commit=$(git rev-parse --verify HEAD)
epoch=$(git log -1 --format=%ct)
echo "reproducible: commit $commit, SOURCE_DATE_EPOCH $epoch ($(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S UTC'))"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "reproducible: note: the work tree has changes that are not committed; the clones build the commit"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
short="$work/a"
long="$work/a-folder-with-a-much-longer-name/and-one-more-level/groupdeal"

# Builds both packages in a fresh clone at $1 with SOURCE_DATE_EPOCH $2
# (empty: unset).
buildIn() {
  local tree=$1 epochGiven=$2
  mkdir -p "$(dirname "$tree")"
  git clone --quiet --no-hardlinks --no-checkout "$root" "$tree"
  git -C "$tree" checkout --quiet --detach "$commit"
  (
    cd "$tree"
    umask 022
    if [ -n "$epochGiven" ]; then
      export SOURCE_DATE_EPOCH=$epochGiven
    else
      unset SOURCE_DATE_EPOCH
    fi
    echo "reproducible: building in $tree (SOURCE_DATE_EPOCH ${SOURCE_DATE_EPOCH:-unset})"
    cmake --preset release -DGROUPDEAL_BUILD_TESTS=OFF >/dev/null
    cmake --build --preset release -j2 >/dev/null
    cpack --config build/release/CPackConfig.cmake -B build/release >/dev/null
    # Only the program: the tests are not packed, and leaving them out
    # also leaves out the wine prefix they would run in.
    cmake --preset mingw -DGROUPDEAL_BUILD_TESTS=OFF >/dev/null 2>&1
    cmake --build --preset mingw -j2 --target groupdeal >/dev/null
    cpack --config build/mingw/CPackConfig.cmake -B build/mingw >/dev/null
    cmake --preset cross-arm64 -DGROUPDEAL_BUILD_TESTS=OFF --no-warn-unused-cli >/dev/null
    cmake --build --preset cross-arm64 -j2 >/dev/null
    (cd build/cross-arm64 && cpack -G DEB >/dev/null)
  )
}

buildIn "$short" "$epoch"
# Two seconds apart: a zip keeps times to two seconds.
sleep 2
buildIn "$long" ""

status=0
for pattern in 'build/release/groupdeal_*.deb' 'build/cross-arm64/groupdeal_*_arm64.deb' 'build/mingw/groupdeal-*-win64.zip'; do
  first=$(cd "$short" && echo $pattern)
  second=$(cd "$long" && echo $pattern)
  [ -f "$short/$first" ] && [ -f "$long/$second" ] || fail "no package matches $pattern"
  [ "$first" = "$second" ] || fail "the packages are named differently: $first and $second"
  sums=$(sha256sum "$short/$first" "$long/$second")
  echo "$sums" | sed "s|$work/||"
  if [ "$(echo "$sums" | awk '{ print $1 }' | sort -u | wc -l)" -ne 1 ]; then
    echo "reproducible: ${first##*/} differs between the two builds:" >&2
    case "$first" in
      *.deb) diff <(dpkg-deb --contents "$short/$first") <(dpkg-deb --contents "$long/$second") >&2 || true ;;
      *.zip) diff <(unzip -Zv "$short/$first") <(unzip -Zv "$long/$second") >&2 || true ;;
    esac
    cmp "$short/$first" "$long/$second" >&2 || true
    status=1
  fi
done
[ "$status" -eq 0 ] || fail "the packages are not reproducible"
echo "reproducible: the Debian packages and the Windows download are the same bytes from both builds"
