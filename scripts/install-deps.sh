#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests use, as listed in
# scripts/packages/*.txt (one package a line; "#" starts a comment). Works as
# root or through sudo. With arguments, installs only those lists, e.g.
# "install-deps.sh build" for scripts/packages/build.txt; with none, every
# list: the build, the tests, the checks, packaging, Windows and the bench.
set -euo pipefail
cd "$(dirname "$0")/packages"

lists=()
if [ "$#" -gt 0 ]; then
  for name in "$@"; do lists+=("$name.txt"); done
else
  lists=(*.txt)
fi
mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

# A package counts as present when it is installed, or when an installed
# package provides it: NodeSource's nodejs provides npm, and Debian's npm
# cannot be installed beside it.
mapfile -t provided < <(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
  sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/([^)]*)//g; s/:any//; s/^ *//; s/ *$//; /^$/d' | sort -u)

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' &&
    ! printf '%s\n' "${provided[@]}" | grep -qxF "$package"; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#wanted[@]} packages present"
  exit 0
fi

# apt-get must never stop to ask: sudo resets the environment, so the
# front end is handed to it on its command line.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
# dpkg syncs every file it unpacks, which is most of the install's time on
# a fresh machine. Under CI (CI=true), whose machine is thrown away after
# the run, it is told not to; anywhere else it keeps its safe default.
unpack=()
if [ "${CI:-}" = true ]; then
  unpack=(-o Dpkg::Options::=--force-unsafe-io)
fi
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${unpack[@]}" "${missing[@]}"
