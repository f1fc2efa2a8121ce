#!/usr/bin/env bash
# Runs the bash SCRIPT (with ARGs) as root in a fresh minimal Debian system of release CODENAME
# (scripts/minbase_root.sh), with the folder DIR of this machine bound at /srv/io in it: what the
# package step builds, lints and tests there goes in and out through that folder. The packages
# apt downloads are kept for the next system of the release (in /var/cache/parumona/apt-CODENAME). The system's mounts live in a mount
# namespace of their own and the system's folder goes at the end, however the run ends. Needs root.
# Usage: scripts/fresh_root.sh CODENAME DIR SCRIPT [ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

codename=${1:?usage: fresh_root.sh CODENAME DIR SCRIPT [ARG...]}
io=$(realpath "${2:?usage: fresh_root.sh CODENAME DIR SCRIPT [ARG...]}")
script=${3:?usage: fresh_root.sh CODENAME DIR SCRIPT [ARG...]}
shift 3
command -v unshare >/dev/null || { echo "fresh_root.sh: unshare is not installed" >&2; exit 2; }

cache=${PARUMONA_ROOT_CACHE:-/var/cache/parumona}
# Inside a fresh system made by run_in_release.sh the cache is read-only; there the system's own
# apt cache (the one run_in_release.sh keeps) serves its release.
archives=''
if [ -w "$cache" ]; then
    archives=$cache/apt-$codename
    mkdir -p "$archives"
elif [ "$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release | tr -d '"')" = "$codename" ]; then
    archives=/var/cache/apt/archives
fi

root=$(mktemp -d "/var/tmp/parumona-$codename.XXXXXX")
# --one-file-system: even if a mount had outlived its namespace, nothing behind it is removed.
trap 'rm -rf --one-file-system "$root"' EXIT
"$here/minbase_root.sh" "$codename" "$root"
# A system thrown away after the run needs no sync after every file dpkg unpacks.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/parumona-unsafe-io"

inside=$(
    cat <<'INSIDE'
set -euo pipefail
here=$1 root=$2 io=$3 archives=$4 script=$5
shift 5
mount --rbind "$root" "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
source "$here/kept_packages.sh"
[ -z "$archives" ] || mount_kept_packages "$root" "$archives"
mkdir -p "$root/srv/io"
mount --bind "$io" "$root/srv/io"
status=0
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$script" script "$@" ||
    status=$?
[ -z "$archives" ] || keep_downloaded_packages "$root" "$archives"
exit $status
INSIDE
)
unshare --mount --propagation private bash -c "$inside" inside "$here" "$root" "$io" "$archives" "$script" "$@"
