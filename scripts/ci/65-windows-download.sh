#!/usr/bin/env bash
# The Windows download: packs the MinGW-w64 build (preset mingw) into
# groupdeal-VERSION-win64.zip with CPack, checks what the zip holds (the
# program, README.txt and LICENSE.txt with CR LF line ends) and the version
# resource of groupdeal.exe, then unpacks it into an empty folder, deals
# examples/quelm.txt there with the unpacked program under wine, and checks
# that its group files are the Linux program's of the same second.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

fail() {
  echo "windows download: $*" >&2
  exit 1
}

# Runs "$@" under a limit; a run that hangs fails the step, naming it.
limited() {
  local what=$1 status=0
  shift
  timeout --kill-after=10 120 "$@" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    fail "$what hung: stopped after 120 s"
  fi
  return "$status"
}

echo "windows download: the program (preset mingw) and the Linux program (preset release)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j2 --target groupdeal
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target groupdeal

rm -f build/mingw/groupdeal-*-win64.zip
cpack --config build/mingw/CPackConfig.cmake -B build/mingw
zips=(build/mingw/groupdeal-*-win64.zip)
[ "${#zips[@]}" -eq 1 ] && [ -f "${zips[0]}" ] || fail "cpack made no groupdeal-VERSION-win64.zip"
zip=${zips[0]}
version=${zip##*/groupdeal-}
version=${version%-win64.zip}
top=groupdeal-$version-win64
echo "windows download: $zip"
unzip -l "$zip"

echo "windows download: holds $top/ with the program, README.txt and LICENSE.txt, nothing else"
files=$(unzip -Z1 "$zip" | sort)
expected=$(printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" "$top/groupdeal.exe")
[ "$files" = "$expected" ] || fail "unexpected contents: $(echo $files)"

scratch=$(mktemp -d)
export WINEPREFIX="$root/build/windows-download/wineprefix" WINEDEBUG=-all
cleanup() {
  wineserver --kill 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# A step stopped at its limit still takes the wine server down.
trap 'exit 143' TERM INT

mkdir "$scratch/unpacked" "$scratch/linux"
unzip -q "$zip" -d "$scratch/unpacked"
folder="$scratch/unpacked/$top"

echo "windows download: README.txt and LICENSE.txt have CR LF line ends"
for text in README.txt LICENSE.txt; do
  [ -s "$folder/$text" ] || fail "$text is empty"
  if grep -qv $'\r$' "$folder/$text"; then
    fail "$text has lines without CR LF"
  fi
done
grep -q "^Version $version\.\s*$" "$folder/README.txt" || fail "README.txt does not name version $version"
grep -q '^MIT License' "$folder/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"

echo "windows download: the version resource of groupdeal.exe (its Properties > Details)"
resource=$(x86_64-w64-mingw32-windres -i "$folder/groupdeal.exe" -O rc)
echo "$resource" | grep -E 'FILEVERSION|PRODUCTVERSION|VALUE "' | sed 's/^ */  /'
IFS=. read -r major minor patch <<<"$version"
for wanted in "FILEVERSION $major, $minor, $patch, 0" "PRODUCTVERSION $major, $minor, $patch, 0" \
  "VALUE \"ProductName\", \"groupdeal\"" "VALUE \"ProductVersion\", \"$version\"" \
  "VALUE \"FileVersion\", \"$version\"" "VALUE \"FileDescription\", \"" \
  "VALUE \"OriginalFilename\", \"groupdeal.exe\"" "VALUE \"LegalCopyright\", \""; do
  # Read from a here-string, not a pipe: grep -q stops at the first match,
  # and an echo still writing a long resource would then die of SIGPIPE,
  # failing the pipeline although the line is there.
  grep -qF "$wanted" <<<"$resource" || fail "the version resource lacks: $wanted"
done

# A wine prefix of the step's own, set up once (that takes a while) and
# kept for later runs. Then a wine server for the step, started with the
# real clock, and wine's background processes with it: a wine server first
# started under a pinned clock never shuts down. libfaketime then pins
# only the calendar clock.
echo "windows download: wine prefix $WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  limited "setting up the wine prefix (wineboot --init)" wine wineboot --init </dev/null >/dev/null 2>&1
  limited "the set-up's wine server (wineserver --wait)" wineserver --wait
fi
# A server of an earlier run that was killed outright may still be up.
wineserver --kill 2>/dev/null || true
limited "wineserver --persistent" wineserver --persistent
limited "starting wine (wine cmd /c exit)" wine cmd /c exit </dev/null >/dev/null 2>&1

echo "windows download: examples/quelm.txt dealt at the same second by the unpacked groupdeal.exe and the Linux program"
second=1765000000
pin=(env LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME=$second FAKETIME_FMT=%s
  FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1)
cp examples/quelm.txt "$folder/"
cp examples/quelm.txt "$scratch/linux/"
status=0
(cd "$folder" && limited "groupdeal.exe under wine" "${pin[@]}" wine "$folder/groupdeal.exe" </dev/null) || status=$?
[ "$status" -eq 0 ] || fail "groupdeal.exe ended with exit code $status"
(cd "$scratch/linux" && limited "the Linux groupdeal" "${pin[@]}" "$root/build/release/groupdeal" </dev/null) || status=$?
[ "$status" -eq 0 ] || fail "the Linux groupdeal ended with exit code $status"

groups=$(cd "$scratch/linux" && ls [A-P].txt 2>/dev/null || true)
[ -n "$groups" ] || fail "the Linux program wrote no group file"
windowsGroups=$(cd "$folder" && ls [A-P].txt 2>/dev/null || true)
[ "$groups" = "$windowsGroups" ] || fail "group files differ: Linux $(echo $groups), Windows $(echo $windowsGroups)"
for group in $groups; do
  cmp "$scratch/linux/$group" "$folder/$group" || fail "$group differs"
done
echo "windows download: $(echo $groups) identical at the second $second; all download checks passed"
