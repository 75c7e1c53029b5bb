# Sourced by the CI steps that build in fresh clones of the last commit
# (72-debian-source.sh, 75-reproducible.sh), so that nothing left
# uncommitted in the work tree can reach what they check. Sourced from the
# top of the work tree, with $step naming the step in its messages. Says
# which commit the clones build, and sets
#   root      the work tree
#   commit    its HEAD
#   work      a new temporary folder, which the step removes when it ends
# and defines
#   fail MESSAGE   prints "STEP: MESSAGE" on standard error, exits with 1
#   cloneAt PATH   makes a fresh clone of the commit at PATH

root=$PWD

fail() {
  echo "$step: $*" >&2
  exit 1
}

commit=$(git rev-parse --verify HEAD)
echo "$step: commit $commit"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "$step: note: the work tree has changes that are not committed; the clones build the commit"
fi

work=$(mktemp -d)

cloneAt() {
  mkdir -p "$(dirname "$1")"
  git clone --quiet --no-hardlinks --no-checkout "$root" "$1"
  git -C "$1" checkout --quiet --detach "$commit"
}
