#!/usr/bin/env bash
# Cuts a release of the commit the work tree is at: clones that commit into
# a temporary folder, builds there everything a release offers, and puts it
# into dist/groupdeal-VERSION/ of this repository:
#
#   groupdeal_VERSION-1_amd64.deb   the Debian package (preset release)
#   groupdeal_VERSION-1_arm64.deb   the arm64 Debian package (preset cross-arm64)
#   groupdeal-VERSION-win64.zip     the Windows download (preset mingw)
#   groupdeal-VERSION.html          the page (preset web, index.html)
#   groupdeal-VERSION.tar.gz        the sources of the commit (git archive)
#   SHA256SUMS                      their sha256, as `sha256sum -c SHA256SUMS` reads it
#
# The same commit gives the same bytes wherever and whenever it is built:
# the build takes its time from the commit (SOURCE_DATE_EPOCH), its file
# modes from umask 022, and nothing from the caller's compiler flags.
#
# It refuses, with one line on standard error, exit code 2 and nothing
# written, a work tree with changes that are not committed, untracked files
# included (a file left out of the commit would be missing from the
# release, while the build here would still have seen it), and a program
# version (CMakeLists.txt) that is not the newest version in CHANGELOG.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

refuse() {
  echo "release: refused: $*" >&2
  exit 2
}

git rev-parse --verify --quiet HEAD >/dev/null || refuse "$root is not a git checkout with a commit"
changes=$(git status --porcelain)
if [ -n "$changes" ]; then
  first=$(echo "$changes" | head -n 1)
  case "$first" in
    '?? '*) what="is not in git" ;;
    *) what="has changes that are not committed" ;;
  esac
  refuse "${first:3} $what ($(echo "$changes" | wc -l) path(s) in all); a release is built from the commit alone: commit or remove them first"
fi

version=$(sed -n 's/^project(groupdeal VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || refuse "CMakeLists.txt names no version in its project(groupdeal VERSION ...) line"
# The Debian changelog takes the same heading as its newest entry.
newest=$(grep -m 1 -E '^## [0-9][0-9.]* - ' CHANGELOG.md || true)
newestVersion=$(echo "$newest" | sed -n 's/^## \([0-9.]*\) - .*/\1/p')
if [ "$newestVersion" != "$version" ]; then
  refuse "CHANGELOG.md's newest version is ${newestVersion:-missing} but the program's (CMakeLists.txt) is $version; add a '## $version - YYYY-MM-DD' heading or correct the version"
fi
[[ "$newest" =~ ^"## $version - "[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] ||
  refuse "CHANGELOG.md's heading '$newest' is not in the form '## $version - YYYY-MM-DD'"
if [ "$(grep -m 1 '^## ' CHANGELOG.md)" != "$newest" ]; then
  echo "release: note: CHANGELOG.md has a section above $version ($(grep -m 1 '^## ' CHANGELOG.md)); its changes are in this build but listed as not yet released" >&2
fi

commit=$(git rev-parse HEAD)
# Everything the build stamps with a time takes the commit's; nothing the
# caller set may change a compiler's or packer's output.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
unset CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_TOOLCHAIN_FILE EMCC_CFLAGS MAKEFLAGS
# Debian's package builds pack with umask 022: cpack gives the parts of a
# .deb the modes the umask leaves.
umask 022
name=groupdeal-$version
started=$SECONDS
echo "release: $name from commit $commit ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/groupdeal
out=$work/$name
mkdir "$out"
log=$work/log

# Runs "$@" with its output kept aside; shows it, and stops, if it fails.
quietly() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "release: failed: $*" >&2
    exit 1
  fi
}

# The one file a build made that matches $1 (a glob under the clone).
onlyFile() {
  local matches
  matches=$(cd "$tree" && compgen -G "$1") || true
  if [ -z "$matches" ] || [ "$(echo "$matches" | wc -l)" -ne 1 ]; then
    echo "release: expected one file $1, found: ${matches:-none}" >&2
    exit 1
  fi
  echo "$tree/$matches"
}

# core.autocrlf off: a caller's git set to CR LF would change the sources.
quietly git clone --no-hardlinks --no-checkout --config core.autocrlf=false "$root" "$tree"
quietly git -C "$tree" checkout --detach "$commit"
cd "$tree"

echo "release: the amd64 Debian package (preset release)"
quietly cmake --preset release -DGROUPDEAL_BUILD_TESTS=OFF
quietly cmake --build --preset release -j2
quietly cpack --config build/release/CPackConfig.cmake -B build/release
programVersion=$(build/release/groupdeal --version | head -n 1)
[ "$programVersion" = "groupdeal $version" ] || {
  echo "release: the built program says '$programVersion', not 'groupdeal $version'" >&2
  exit 1
}
file=$(onlyFile "build/release/groupdeal_${version}-*_amd64.deb")
cp "$file" "$out/"

echo "release: the arm64 Debian package (preset cross-arm64)"
quietly cmake --preset cross-arm64 -DGROUPDEAL_BUILD_TESTS=OFF --no-warn-unused-cli
quietly cmake --build --preset cross-arm64 -j2
(cd build/cross-arm64 && quietly cpack -G DEB)
file=$(onlyFile "build/cross-arm64/groupdeal_${version}-*_arm64.deb")
cp "$file" "$out/"

echo "release: the Windows download (preset mingw)"
quietly cmake --preset mingw -DGROUPDEAL_BUILD_TESTS=OFF --no-warn-unused-cli
quietly cmake --build --preset mingw -j2 --target groupdeal
quietly cpack --config build/mingw/CPackConfig.cmake -B build/mingw
file=$(onlyFile "build/mingw/$name-win64.zip")
cp "$file" "$out/"

echo "release: the page (preset web; npm ci in web/)"
quietly cmake --preset web
quietly cmake --build --preset web -j2
cp build/web/index.html "$out/$name.html"

echo "release: the sources (git archive)"
quietly bash scripts/source-tarball.sh "$out/$name.tar.gz" "$commit"

# Written beside the folder first, so that it does not list itself.
(cd "$out" && find . -maxdepth 1 -type f -printf '%f\n' | sort | xargs sha256sum >"$work/SHA256SUMS")
mv "$work/SHA256SUMS" "$out/SHA256SUMS"
touch -d "@$SOURCE_DATE_EPOCH" "$out"/*

# Into place only now that everything is built.
dest=$root/dist/$name
if [ -e "$dest" ]; then
  echo "release: replacing the earlier $dest"
  rm -rf "$dest"
fi
mkdir -p "$root/dist"
cp -R --preserve=mode,timestamps "$out" "$dest"
echo "release: $dest in $((SECONDS - started)) s:"
(cd "$dest" && stat -c '  %10s  %n' -- *)
