# Sourced inside a fresh system's mount namespace (scripts/fresh_root.sh, run_in_release.sh). The
# packages kept for its release serve the system's apt through an overlay, so that its apt writes
# and locks only a folder of the system's own: runs of one release at the same time on this
# machine never meet a lock. What a run downloaded joins the kept packages at its end.

# Usage: mount_kept_packages ROOT KEPT
mount_kept_packages() {
    local new=$1/var/lib/parumona-apt
    mkdir -p "$new/upper" "$new/work"
    mount -t overlay overlay -o "lowerdir=$2,upperdir=$new/upper,workdir=$new/work" \
        "$1/var/cache/apt/archives"
}

# Usage: keep_downloaded_packages ROOT KEPT; each package joins whole or not at all.
keep_downloaded_packages() {
    local deb
    [ -w "$2" ] || return 0
    for deb in "$1"/var/lib/parumona-apt/upper/*.deb; do
        [ -f "$deb" ] && [ ! -e "$2/${deb##*/}" ] || continue
        cp "$deb" "$2/.${deb##*/}.part" && mv "$2/.${deb##*/}.part" "$2/${deb##*/}" || true
    done
}
