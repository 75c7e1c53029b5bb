#!/usr/bin/env bash
# Ships groupdeal as a Debian package: lints the manual page, builds the
# release program, packs it with CPack, installs the package with dpkg,
# deals the example roster with the installed program, finds the manual
# page, removes the package and checks that its files are gone.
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

echo "package: holds the program and its manual page, nothing else"
dpkg-deb --contents "$deb"
files=$(dpkg-deb --contents "$deb" | awk '{ print $NF }' | grep -v '/$' | sort)
expected=$'./usr/bin/groupdeal\n./usr/share/man/man1/groupdeal.1.gz'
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

echo "package: dpkg -i"
# A minimal system may keep manual pages out of every install; this one is
# part of what is checked.
dpkg -i --path-include='/usr/share/man/man1/groupdeal.1.gz' "$deb"
mapfile -t installed < <(dpkg -L groupdeal | while read -r path; do [ -f "$path" ] && echo "$path"; done)
printf '  %s\n' "${installed[@]}"
file /usr/bin/groupdeal

echo "package: the installed groupdeal deals examples/quelm.txt"
cp examples/quelm.txt "$scratch/"
(cd "$scratch" && /usr/bin/groupdeal) && status=0 || status=$?
echo "exit code $status; files in the scratch folder:"
ls -l "$scratch"
if [ "$status" -ne 0 ] || [ ! -s "$scratch/A.txt" ]; then
  echo "package: the installed program did not deal the roster" >&2
  exit 1
fi
head -n 3 "$scratch/A.txt"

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
