#!/usr/bin/env bash
# The first command to try: installs what the build needs (the compiler,
# CMake and Ninja, nothing the tests use), builds groupdeal, and deals the
# example roster in a scratch folder, showing the group files it wrote. The
# scratch folder is removed at the end; the program stays where it was built.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/install-deps.sh build
cmake -S . -B build/example -G Ninja -DCMAKE_BUILD_TYPE=Release -DGROUPDEAL_BUILD_TESTS=OFF >/dev/null
cmake --build build/example -j2
program="$repo/build/example/groupdeal"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp examples/quelm.txt "$folder/"
echo
echo "Dealing examples/quelm.txt in a scratch folder:"
status=0
(cd "$folder" && "$program") || status=$?
echo "exit code $status; group files written:"
for file in "$folder"/[A-P].txt; do
  [ -e "$file" ] || continue
  echo "--- $(basename "$file")"
  tr -d '\r' <"$file"
done
cat <<DONE

The program is $program
To deal your own roster, go to the folder that holds your quelm.txt and run
it there; it writes A.txt, B.txt, ... beside the roster:

  cd /path/to/your/roster && $program

"$program --help" says how a roster is laid out,
and "man ./man/groupdeal.1" has the whole manual. To install groupdeal, see
Install in README.md.
DONE
exit "$status"
