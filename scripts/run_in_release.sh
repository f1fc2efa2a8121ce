#!/usr/bin/env bash
# Runs COMMAND in a clean clone of this repository's committed state inside a fresh minimal
# Debian system of release CODENAME, as a new user of that release would: a minbase system with
# git, ca-certificates and sudo added and the project cloned into /root/parumona. The system's
# mounts live in a mount namespace of their own, so they all go when the run ends, however it
# ends; the system's folder goes too. Needs root.
# Usage: scripts/run_in_release.sh CODENAME COMMAND...   e.g. scripts/run_in_release.sh trixie scripts/test
set -euo pipefail
cd "$(dirname "$0")/.."

codename=${1:?usage: run_in_release.sh CODENAME COMMAND...}
shift
[ $# -gt 0 ] || { echo "usage: run_in_release.sh CODENAME COMMAND..." >&2; exit 2; }
command -v unshare >/dev/null || { echo "run_in_release.sh: unshare is not installed" >&2; exit 2; }

cache=${PARUMONA_ROOT_CACHE:-/var/cache/parumona}
root=$(mktemp -d "/var/tmp/parumona-$codename.XXXXXX")
# --one-file-system: even if a mount had outlived its namespace, nothing behind it is removed.
trap 'rm -rf --one-file-system "$root"' EXIT

scripts/minbase_root.sh "$codename" "$root"
git clone -q --no-hardlinks "$PWD" "$root/root/parumona"
# The downloaded packages are kept for the next run, so that a run fetches only what is new; the
# system itself starts from the pristine tarball every time.
mkdir -p "$cache/apt-$codename"

# Inside the namespace: every mount below is private to it.
inside=$(
    cat <<'INSIDE'
set -euo pipefail
root=$1 cache=$2 codename=$3
shift 3
mount --rbind "$root" "$root"  # a mount point of its own, so that tests may mount inside it
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
source scripts/kept_packages.sh
mount_kept_packages "$root" "$cache/apt-$codename"
mkdir -p "$root/var/cache/parumona"
mount --bind -o ro "$cache" "$root/var/cache/parumona"  # the pristine tarballs, for the package test
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb ${CI:+CI=$CI} \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
in_root DEBIAN_FRONTEND=noninteractive apt-get update -qq
in_root DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends git ca-certificates sudo >/dev/null
status=0
in_root bash -c 'cd /root/parumona && exec "$@"' run "$@" || status=$?
keep_downloaded_packages "$root" "$cache/apt-$codename"
exit $status
INSIDE
)
unshare --mount --propagation private bash -c "$inside" inside "$root" "$cache" "$codename" "$@"
