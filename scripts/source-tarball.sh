#!/usr/bin/env bash
# Writes the sources of a commit as a compressed tar, from git archive:
#
#   bash scripts/source-tarball.sh OUTPUT [COMMIT]
#       the release's groupdeal-VERSION.tar.gz, every committed file
#   bash scripts/source-tarball.sh --orig [COMMIT]
#       the Debian source package's upstream tarball,
#       ../groupdeal_VERSION.orig.tar.gz beside the checkout: the same
#       without debian/, which the source package carries apart from it
#
# COMMIT is HEAD unless given. Every file is under groupdeal-VERSION/,
# VERSION being the one the commit's CMakeLists.txt names. git archive
# stamps every file with the commit's time; tar.umask pinned, core.autocrlf
# off and gzip -n (no name, no time) keep a caller's settings out of the
# bytes, so that a commit always gives the same file. Changes that are not
# committed are never in it.
set -euo pipefail

usage() {
  echo "usage: bash scripts/source-tarball.sh OUTPUT [COMMIT] | --orig [COMMIT]" >&2
  exit 2
}
[ "$#" -ge 1 ] && [ "$#" -le 2 ] || usage
output=""
paths=(.)
if [ "$1" = --orig ]; then
  paths=(. ':(exclude)debian')
else
  output=$(realpath -m -- "$1")
fi
cd "$(dirname "$0")/.."
commit=$(git rev-parse --verify "${2:-HEAD}^{commit}")
version=$(git show "$commit:CMakeLists.txt" | sed -n 's/^project(groupdeal VERSION \([0-9][0-9.]*\)[ )].*/\1/p')
if [ -z "$version" ]; then
  echo "source-tarball: the CMakeLists.txt of $commit names no version" >&2
  exit 2
fi
[ -n "$output" ] || output=$(realpath -m -- "../groupdeal_$version.orig.tar.gz")
git -c tar.umask=0022 -c core.autocrlf=false archive --format=tar --prefix="groupdeal-$version/" "$commit" \
  -- "${paths[@]}" | gzip -9 -n >"$output.new"
mv "$output.new" "$output"
echo "source-tarball: $output"
