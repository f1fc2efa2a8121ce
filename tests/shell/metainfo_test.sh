#!/usr/bin/env bash
# Checks the metainfo file as software centres read it: appstreamcli's validation without
# network must find nothing but pedantic hints (no errors, warnings or infos), its newest release
# must be this version, and it must launch the game's desktop entry.
# Usage: metainfo_test.sh METAINFO DESKTOP_ENTRY VERSION
set -euo pipefail
command -v appstreamcli >/dev/null || { echo "SKIPPED: appstreamcli not found"; exit 77; }

metainfo=$1
entry=$2
version=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

appstreamcli validate --no-net --strict --explain "$metainfo" || fail "the metainfo is not valid"
newest=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the newest release is '$newest', the project's $version"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "$(basename "$entry")" ] || fail "it launches '$launchable', not $(basename "$entry")"
echo "metainfo test passed"
