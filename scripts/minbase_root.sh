#!/usr/bin/env bash
# Lays a fresh minimal Debian system of release CODENAME into the empty folder DIR, for the tests
# and CI runs that need a clean system of a release. The first call makes it with debootstrap
# and keeps a pristine tarball of it in /var/cache/parumona (PARUMONA_ROOT_CACHE), so that later
# calls on the same machine unpack a copy in seconds; a tarball is never changed after that.
# The archive is the one this machine's apt takes its release from (its deb822 sources or its
# sources.list), and apt's proxy, if it has one, serves the new system too: a machine behind a
# local mirror or proxy makes its systems through it.
# ARCH (arm64) makes a system of another architecture: debootstrap's first stage here, its second
# stage inside the new system, whose programs the kernel runs through qemu (binfmt_misc, as
# scripts/setup arm64 sets it up).
# Needs root. Usage: scripts/minbase_root.sh CODENAME DIR [ARCH]
set -euo pipefail

codename=${1:?usage: minbase_root.sh CODENAME DIR [ARCH]}
root=${2:?usage: minbase_root.sh CODENAME DIR [ARCH]}
arch=${3:-$(dpkg --print-architecture)}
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
foreign=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    tarball=$cache/$codename-$arch-minbase.tar
    foreign=(--arch="$arch" --foreign)
fi

# The first archive that serves this machine's own release (not its security updates).
archive() {
    local here
    here=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release | tr -d '"')
    local sources=(/etc/apt/sources.list.d/*.sources)
    [ -e "${sources[0]}" ] || sources=()
    # deb822: a stanza of Types, URIs, Suites...; one-line: deb [options] URI SUITE COMPONENTS.
    {
        [ ${#sources[@]} -eq 0 ] || awk -v here="$here" '
            function flush() { if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " here " ")) { split(uris, u, " "); print u[1] }
                               types = uris = suites = "" }
            /^[ \t]*$/ { flush(); next }
            tolower($1) == "types:" { $1 = ""; types = $0 }
            tolower($1) == "uris:" { $1 = ""; uris = $0 }
            tolower($1) == "suites:" { $1 = ""; suites = $0 }
            END { flush() }' "${sources[@]}"
        # A machine with deb822 sources alone may have no such file at all.
        { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
            sed -E 's/\[[^]]*\]//' | awk -v here="$here" '$1 == "deb" && $3 == here { print $2 }'
    } | head -n1
}

# apt's proxy for http, empty when it has none.
apt_proxy() {
    local proxy=''
    eval "$(apt-config shell proxy Acquire::http::Proxy)"
    echo "$proxy"
}

make_tarball() {
    command -v debootstrap >/dev/null || { echo "minbase_root.sh: debootstrap is not installed" >&2; exit 2; }
    fresh=$(mktemp -d "$cache/.$codename.XXXXXX")
    trap 'rm -rf "$fresh" "$tarball.part"' EXIT
    local mirror proxy
    mirror=$(archive)
    [ -n "$mirror" ] || { echo "minbase_root.sh: no archive of this release in apt's sources" >&2; exit 2; }
    proxy=$(apt_proxy)
    echo "minbase_root.sh: debootstrap --variant=minbase ${foreign[*]} $codename $mirror (once on this machine)"
    ${proxy:+env http_proxy="$proxy"} debootstrap --variant=minbase "${foreign[@]}" "$codename" "$fresh" "$mirror" \
        >"$fresh.log" 2>&1 || { cat "$fresh.log" >&2; rm -f "$fresh.log"; exit 1; }
    if [ ${#foreign[@]} -gt 0 ]; then
        # The new system's own programs unpack and set it up; its mounts go with the namespace.
        unshare --mount --propagation private chroot "$fresh" /debootstrap/debootstrap --second-stage \
            >"$fresh.log" 2>&1 || { tail -n 40 "$fresh.log" >&2; rm -f "$fresh.log"; exit 1; }
    fi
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
proxy=$(apt_proxy)
[ -z "$proxy" ] || printf 'Acquire::http::Proxy "%s";\n' "$proxy" >"$root/etc/apt/apt.conf.d/01proxy"
