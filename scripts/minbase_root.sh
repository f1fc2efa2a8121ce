#!/usr/bin/env bash
# Lays a fresh minimal Debian system of release CODENAME into the empty folder DIR, for the tests
# and CI runs that need a clean system of a release. The first call makes it with debootstrap
# and keeps a pristine tarball of it in /var/cache/parumona (PARUMONA_ROOT_CACHE), so that later
# calls on the same machine unpack a copy in seconds; a tarball is never changed after that.
# Needs root. Usage: scripts/minbase_root.sh CODENAME DIR
set -euo pipefail

codename=${1:?usage: minbase_root.sh CODENAME DIR}
root=${2:?usage: minbase_root.sh CODENAME DIR}
case $codename in
bookworm | trixie) ;;
*)
    echo "minbase_root.sh: unknown release '$codename' (bookworm or trixie)" >&2
    exit 2
    ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "minbase_root.sh: needs root" >&2; exit 2; }
[ -d "$root" ] && [ -z "$(ls -A "$root")" ] || { echo "minbase_root.sh: $root is not an empty folder" >&2; exit 2; }

cache=${PARUMONA_ROOT_CACHE:-/var/cache/parumona}
tarball=$cache/$codename-minbase.tar

make_tarball() {
    command -v debootstrap >/dev/null || { echo "minbase_root.sh: debootstrap is not installed" >&2; exit 2; }
    fresh=$(mktemp -d "$cache/.$codename.XXXXXX")
    trap 'rm -rf "$fresh" "$tarball.part"' EXIT
    echo "minbase_root.sh: debootstrap --variant=minbase $codename (once on this machine)"
    debootstrap --variant=minbase "$codename" "$fresh" http://deb.debian.org/debian \
        >"$fresh.log" 2>&1 || { cat "$fresh.log" >&2; rm -f "$fresh.log"; exit 1; }
    rm -f "$fresh.log"
    # Whole or not at all: a run cut short leaves no half tarball for the next one.
    tar -C "$fresh" -cf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    rm -rf "$fresh"
    trap - EXIT
}

if [ ! -s "$tarball" ]; then
    mkdir -p "$cache"
    # One maker at a time: a second caller waits for the first one's tarball.
    exec 9>"$cache/.lock"
    flock 9
    [ -s "$tarball" ] || make_tarball
    exec 9>&-
fi
tar -C "$root" -xf "$tarball"
chmod 755 "$root"  # a system's root, whatever mode the folder it was made in had
cp /etc/resolv.conf "$root/etc/resolv.conf"
