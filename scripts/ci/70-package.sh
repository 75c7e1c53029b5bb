#!/usr/bin/env bash
# Ships groupdeal as a Debian package: lints the manual page, builds the
# release program, packs it with CPack, checks the package's files, its
# changelog and copyright file, runs lintian on it (any error or warning
# fails the step), installs it with dpkg, checks the installed program's
# hardening, deals the example roster with it, finds the manual page,
# removes the package and checks that its files are gone.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "package: the manual page renders without warnings (groff, mandoc)"
groff -man -ww -z man/groupdeal.1
mandoc -Tlint -W warning man/groupdeal.1

cmake --preset release >/dev/null
cmake --build --preset release -j2
rm -f build/release/groupdeal_*.deb
cpack --config build/release/CPackConfig.cmake -B build/release
deb=$(ls build/release/groupdeal_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Section Depends Maintainer

echo "package: holds the program, its manual page, copyright file and changelogs, nothing else"
dpkg-deb --contents "$deb"
files=$(dpkg-deb --contents "$deb" | awk '{ print $NF }' | grep -v '/$' | sort)
expected=$(printf '%s\n' ./usr/bin/groupdeal ./usr/share/doc/groupdeal/changelog.Debian.gz \
  ./usr/share/doc/groupdeal/changelog.gz ./usr/share/doc/groupdeal/copyright ./usr/share/man/man1/groupdeal.1.gz)
if [ "$files" != "$expected" ]; then
  echo "package: unexpected contents:" >&2
  echo "$files" >&2
  exit 1
fi

scratch=$(mktemp -d)
cleanup() {
  rm -rf "$scratch"
  if dpkg-query -W -f='${Status}' groupdeal 2>/dev/null | grep -q 'install ok installed'; then
    dpkg -r groupdeal >/dev/null
  fi
}
trap cleanup EXIT

# The checks keep their files apart from the folder the program deals in.
checks="$scratch/checks"
mkdir "$checks" "$scratch/deal"
dpkg-deb --extract "$deb" "$checks/unpacked"
doc="$checks/unpacked/usr/share/doc/groupdeal"

echo "package: changelog.Debian.gz parses, and its newest entry is this package's version"
zcat "$doc/changelog.Debian.gz" >"$checks/changelog.Debian"
dpkg-parsechangelog -l "$checks/changelog.Debian" -S Version
if [ "$(dpkg-parsechangelog -l "$checks/changelog.Debian" -S Version)" != "$(dpkg-deb --field "$deb" Version)" ]; then
  echo "package: the newest changelog entry is not version $(dpkg-deb --field "$deb" Version)" >&2
  exit 1
fi

echo "package: the copyright file is machine-readable and carries LICENSE's text"
head -n 7 "$doc/copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
# The licence text of the copyright file, unindented, against LICENSE from
# its permission notice on.
sed -n '/^License: /,$p' "$doc/copyright" | sed '1d; s/^ //; s/^\.$//' >"$checks/licence"
sed -n '/^Permission /,$p' LICENSE | diff - "$checks/licence"

echo "package: lintian (errors and warnings fail; info and pedantic tags are shown)"
status=0
lintian --fail-on error,warning --info --pedantic --display-info "$deb" >"$checks/lintian" 2>&1 || status=$?
# lintian says it would rather not run as root, and then runs.
grep -v '^running with root privileges is not recommended!$' "$checks/lintian" || true
if [ "$status" -ne 0 ]; then
  echo "package: lintian reports an error or a warning (exit code $status)" >&2
  exit 1
fi
echo "package: lintian clean"

echo "package: dpkg -i"
# A minimal system may keep manual pages out of every install; this one is
# part of what is checked.
dpkg -i --path-include='/usr/share/man/man1/groupdeal.1.gz' "$deb"
mapfile -t installed < <(dpkg -L groupdeal | while read -r path; do [ -f "$path" ] && echo "$path"; done)
printf '  %s\n' "${installed[@]}"
file /usr/bin/groupdeal

echo "package: the installed program is hardened as Debian's own are"
# Debian 12's own start-up files carry no control-flow protection marks, so
# that one check cannot pass on a program linked here.
hardening-check --nocfprotection /usr/bin/groupdeal

echo "package: the installed groupdeal deals examples/quelm.txt"
cp examples/quelm.txt "$scratch/deal/"
(cd "$scratch/deal" && timeout --kill-after=10 60 /usr/bin/groupdeal </dev/null) && status=0 || status=$?
echo "exit code $status; files in the scratch folder:"
ls -l "$scratch/deal"
if [ "$status" -ne 0 ] || [ ! -s "$scratch/deal/A.txt" ]; then
  echo "package: the installed program did not deal the roster" >&2
  exit 1
fi
head -n 3 "$scratch/deal/A.txt"

echo "package: man finds the manual page"
man -w groupdeal
MANPAGER=cat MANWIDTH=72 man groupdeal 2>/dev/null | head -n 6

echo "package: dpkg -r"
dpkg -r groupdeal
for path in "${installed[@]}"; do
  if [ -e "$path" ]; then
    echo "package: $path is still there after removal" >&2
    exit 1
  fi
done
if command -v groupdeal >/dev/null; then
  echo "package: groupdeal still on the PATH after removal" >&2
  exit 1
fi
echo "package: installed, ran, removed; no file left behind"
