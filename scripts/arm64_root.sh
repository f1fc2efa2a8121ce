#!/usr/bin/env bash
# Lays a fresh minimal arm64 Debian system of release CODENAME into the empty folder DIR, for the
# tests that install and start the arm64 package. Made once per machine, as minbase_root.sh makes
# the host's systems: debootstrap's first stage here, its second stage run inside the new system
# through qemu (binfmt_misc, as scripts/setup arm64 prepares it), then kept as a pristine tarball
# in /var/cache/parumona (PARUMONA_ROOT_CACHE) that later calls unpack in seconds.
# Needs root. Usage: scripts/arm64_root.sh CODENAME DIR
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/archive.sh

codename=${1:?usage: arm64_root.sh CODENAME DIR}
root=${2:?usage: arm64_root.sh CODENAME DIR}
case $codename in
bookworm | trixie) ;;
*)
    echo "arm64_root.sh: unknown release '$codename' (bookworm or trixie)" >&2
    exit 2
    ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "arm64_root.sh: needs root" >&2; exit 2; }
[ -d "$root" ] && [ -z "$(ls -A "$root")" ] || { echo "arm64_root.sh: $root is not an empty folder" >&2; exit 2; }

cache=${PARUMONA_ROOT_CACHE:-/var/cache/parumona}
tarball=$cache/$codename-arm64-minbase.tar

make_tarball() {
    command -v debootstrap >/dev/null || { echo "arm64_root.sh: debootstrap is not installed" >&2; exit 2; }
    # The arm64 dynamic loader (libc6:arm64) is a program of that architecture that is at hand.
    /lib/ld-linux-aarch64.so.1 --version >/dev/null 2>&1 ||
        { echo "arm64_root.sh: arm64 programs do not run here (scripts/setup arm64 sets qemu up)" >&2; exit 2; }
    local archive
    archive=$(debian_archive) || exit 2
    fresh=$(mktemp -d "$cache/.$codename-arm64.XXXXXX")
    trap 'rm -rf --one-file-system "$fresh" "$fresh.log" "$tarball.part"' EXIT
    echo "arm64_root.sh: debootstrap --arch=arm64 --variant=minbase $codename (once on this machine)"
    debootstrap --arch=arm64 --foreign --variant=minbase "$codename" "$fresh" "$archive" \
        >"$fresh.log" 2>&1 || { cat "$fresh.log" >&2; exit 1; }
    # The second stage runs the new system's own programs; its mounts go with the namespace.
    unshare --mount --propagation private chroot "$fresh" /debootstrap/debootstrap --second-stage \
        >>"$fresh.log" 2>&1 || { tail -n 40 "$fresh.log" >&2; tail -n 40 "$fresh/debootstrap/debootstrap.log" >&2 || true; exit 1; }
    # Whole or not at all: a run cut short leaves no half tarball for the next one.
    tar -C "$fresh" -cf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    rm -rf --one-file-system "$fresh" "$fresh.log"
    trap - EXIT
}

if [ ! -s "$tarball" ]; then
    mkdir -p "$cache"
    # One maker at a time: a second caller waits for the first one's tarball.
    exec 9>"$cache/.lock-arm64"
    flock 9
    [ -s "$tarball" ] || make_tarball
    exec 9>&-
fi
tar -C "$root" -xf "$tarball"
chmod 755 "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
