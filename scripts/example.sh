#!/usr/bin/env bash
# Installs what the build needs, builds groupdeal, and runs it on the
# example roster in a scratch folder, showing the group files it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
cmake -S . -B build/example -G Ninja -DCMAKE_BUILD_TYPE=Release -DGROUPDEAL_BUILD_TESTS=OFF >/dev/null
cmake --build build/example -j2

folder=$(mktemp -d)
cp examples/quelm.txt "$folder/"
echo "Running groupdeal in $folder on examples/quelm.txt:"
(cd "$folder" && "$OLDPWD/build/example/groupdeal")
echo "exit code 0; group files written:"
for file in "$folder"/[A-P].txt; do
  echo "--- $(basename "$file")"
  tr -d '\r' <"$file"
done
