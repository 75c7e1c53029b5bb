#!/usr/bin/env bash
# Keeps debian/changelog in step with CHANGELOG.md: it is made from it as
# the upstream Debian package's changelog.Debian is
# (cmake/debian-changelog.cmake), one entry for each "## VERSION -
# YYYY-MM-DD" heading, Debian revision 1, signed by debian/control's
# Maintainer.
#
#   bash scripts/debian-changelog.sh           # rewrites debian/changelog
#   bash scripts/debian-changelog.sh --check   # exit 1, with one line, when it is not in step
#
# A section above the newest version (## Unreleased) has no entry until it
# is released under a version's heading; it is noted on standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

check=no
case "${1-}" in
  '') ;;
  --check) check=yes ;;
  *)
    echo "usage: bash scripts/debian-changelog.sh [--check]" >&2
    exit 2
    ;;
esac

maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
made=$(mktemp)
trap 'rm -f "$made"' EXIT
cmake -DCHANGELOG=CHANGELOG.md "-DOUTPUT=$made" -DPACKAGE=groupdeal -DREVISION=1 "-DMAINTAINER=$maintainer" \
  -P cmake/debian-changelog.cmake

first=$(grep -m 1 '^## ' CHANGELOG.md)
newest=$(grep -m 1 -E '^## [0-9][0-9.]* - ' CHANGELOG.md)
if [ "$first" != "$newest" ]; then
  echo "debian-changelog: note: CHANGELOG.md has a section above ${newest#\#\# } ($first); it has no entry in debian/changelog until it is released as a version" >&2
fi

if [ "$check" = yes ]; then
  if ! cmp -s "$made" debian/changelog; then
    echo "debian-changelog: debian/changelog is not in step with CHANGELOG.md (newest: ${newest#\#\# }); run bash scripts/debian-changelog.sh and commit it" >&2
    exit 1
  fi
  echo "debian-changelog: debian/changelog is in step with CHANGELOG.md (newest: ${newest#\#\# })"
else
  cat "$made" >debian/changelog
  echo "debian-changelog: wrote debian/changelog (newest: $(dpkg-parsechangelog -S Version))"
fi
