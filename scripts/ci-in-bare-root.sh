#!/usr/bin/env bash
# Runs .ci/run exactly as CI runs it on a new machine: in a bare Debian 12
# root (debootstrap --variant=minbase bookworm, nothing else installed), on
# a fresh clone of a commit of this repository with nothing beside it,
# CI=true and no standard input. Run it as root before saying that a change
# passes CI; it is not a CI step itself.
#
#   sudo bash scripts/ci-in-bare-root.sh [COMMIT]      # default: main
#
# It takes about 17 minutes: 1 to 2 to unpack the root, the rest is what
# .ci/run does on a new machine (install the packages, build, test). The
# debootstrap download is cached in $GROUPDEAL_BARE_CACHE
# (default /var/cache/groupdeal-bare-root) and reused by later runs; each
# run gets a new root in $GROUPDEAL_BARE_WORK (default /var/tmp), removed at
# the end. The whole output is also kept in $GROUPDEAL_BARE_WORK/
# groupdeal-bare-root-<time>.log. The exit code is .ci/run's.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-main}
cache=${GROUPDEAL_BARE_CACHE:-/var/cache/groupdeal-bare-root}
work=${GROUPDEAL_BARE_WORK:-/var/tmp}
mirror=${GROUPDEAL_BARE_MIRROR:-http://deb.debian.org/debian}
tarball=$cache/bookworm-minbase.tgz

say() { echo "bare-root: $*" >&2; }

if [ "$(id -u)" -ne 0 ]; then
  say "needs root (debootstrap, chroot and mounts): sudo bash $0 $*"
  exit 2
fi
sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null
fi

if [ ! -s "$tarball" ]; then
  say "downloading the base system into $tarball (once; later runs reuse it)"
  mkdir -p "$cache"
  scratch=$(mktemp -d "$work/groupdeal-bare-tarball.XXXXXX")
  debootstrap --variant=minbase --make-tarball="$tarball.new" bookworm "$scratch" "$mirror"
  rm -rf --one-file-system "$scratch"
  mv "$tarball.new" "$tarball"
fi

root=$(mktemp -d "$work/groupdeal-bare-root.XXXXXX")
# mktemp makes its folder 0700; as the root's "/" that would shut every
# user but root out of the whole system, as no CI machine does.
chmod 755 "$root"
log="$work/groupdeal-bare-root-$(date -u +%Y%m%dT%H%M%SZ).log"

# Mounts below the root, innermost first: what cleanup takes down.
mountsUnder() {
  awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# Processes whose root directory is the bare root.
processesInside() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    if [ "$(readlink "$link" 2>/dev/null)" = "$root" ]; then
      echo "$pid"
    fi
  done
}

cleanup() {
  local status=$? pids left attempt
  trap - EXIT INT TERM
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    pids=$(processesInside)
    [ -z "$pids" ] && break
    say "ending what still runs inside: $(echo $pids)"
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    sleep 1
  done
  # A process killed a moment ago may still hold a mount busy.
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    left=$(mountsUnder)
    [ -z "$left" ] && break
    while read -r point; do
      umount "$point" 2>/dev/null || true
    done <<<"$left"
    sleep 1
  done
  # Still busy with nothing left inside: detach it. A detached mount is no
  # longer reachable through the root, so deleting cannot go through it.
  while read -r point; do
    [ -n "$point" ] && umount --lazy "$point" 2>/dev/null || true
  done <<<"$(mountsUnder)"
  rm -f "${statusFile:-}"
  left=$(mountsUnder)
  if [ -n "$left" ]; then
    # Deleting now would delete through the mount into the host's files.
    say "still mounted, so $root is left in place; unmount these and remove it by hand:"
    echo "$left" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  say "log: $log"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say "unpacking a bare Debian 12 root into $root"
debootstrap --variant=minbase --unpack-tarball="$tarball" bookworm "$root" "$mirror" >"$log" 2>&1 || {
  tail -n 20 "$log" >&2
  exit 1
}
# The root reaches the network as this machine does: its name server, and
# the certificate authorities that this machine adds for its way out (the
# ca-certificates package takes them in when .ci/run installs it), named
# to programs by the same variables.
cp /etc/resolv.conf "$root/etc/resolv.conf"
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
network=()
for name in NODE_EXTRA_CA_CERTS SSL_CERT_FILE SSL_CERT_DIR CURL_CA_BUNDLE GIT_SSL_CAINFO REQUESTS_CA_BUNDLE \
  http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
  if [ -n "${!name:-}" ]; then
    network+=("$name=${!name}")
  fi
done

# The clone is alone in its folder, as on a CI machine: nothing of this
# machine's checkout or of the folders around it comes along.
say "fresh clone of $commit ($sha), alone in /work"
mkdir -p "$root/work"
git clone --quiet --no-hardlinks "$repo" "$root/work/main"
git -C "$root/work/main" checkout --quiet -B main "$sha"

mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"

say "running .ci/run in the bare root (CI=true, no standard input); output also in $log"
started=$SECONDS
# In the background, so that an interrupt or TERM reaches the trap at once
# (the shell runs traps only between commands, and `wait` is one) rather
# than when .ci/run ends; cleanup then ends what runs inside the root.
statusFile="$work/groupdeal-bare-root-status.$$"
{
  ciStatus=0
  chroot "$root" /usr/bin/env -i CI=true HOME=/root LANG=C.UTF-8 "${network[@]}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /work/main && bash .ci/run' </dev/null 2>&1 || ciStatus=$?
  echo "$ciStatus" >"$statusFile"
} | tee -a "$log" &
wait "$!" || true
status=$(cat "$statusFile" 2>/dev/null || echo 1)
rm -f "$statusFile"
say ".ci/run exited $status after $((SECONDS - started)) s"
exit "$status"
