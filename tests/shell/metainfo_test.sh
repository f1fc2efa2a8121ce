#!/usr/bin/env bash
# Checks the metainfo file as software centres read it: appstreamcli's validation without
# network must find nothing but pedantic hints, its newest release must be this version, and it
# must launch the game's desktop entry. Expected, and the only findings let through:
#   url-homepage-missing          AppStream 1.0 wants a homepage; the game has none yet
#   unknown-tag developer         0.16 does not know the developer element that 1.0 reads
#   developer-name-tag-deprecated 1.0's word on the name tag that 0.16 reads
# Usage: metainfo_test.sh METAINFO DESKTOP_ENTRY VERSION
set -euo pipefail
command -v appstreamcli >/dev/null || { echo "SKIPPED: appstreamcli not found"; exit 77; }

metainfo=$1
entry=$2
version=$3
report=$(mktemp)
trap 'rm -f "$report"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

status=0
appstreamcli validate --no-net --pedantic --explain "$metainfo" >"$report" 2>&1 || status=$?
cat "$report"
findings=$(grep -E '^[EWI]: ' "$report" |
    grep -Ev ': (url-homepage-missing|unknown-tag developer|developer-name-tag-deprecated)( |$)' || true)
[ -z "$findings" ] || fail "appstreamcli found: $findings"
# Anything else that failed the validation without a line of the form above.
[ "$status" -eq 0 ] || grep -qE '^[EWI]: ' "$report" || fail "appstreamcli failed (exit code $status)"
newest=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the newest release is '$newest', the project's $version"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "$(basename "$entry")" ] || fail "it launches '$launchable', not $(basename "$entry")"
echo "metainfo test passed"
