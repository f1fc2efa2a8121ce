#!/usr/bin/env bash
# The package step of the test command, on the committed state (HEAD), for the release this
# machine runs:
#   - builds the packages twice in fresh systems of the release (scripts/package): the first
#     build, and the other build (another folder, umask, time zone and locale, no tests); every
#     .deb, -dbgsym included, must have the same bytes in both, or diffoscope says where they
#     differ. The first build runs the package's tests on Debian 13, the release the package is
#     made for; Debian 12's rebuild leaves them out, as the test command has run the same suite
#     on that release just before (twice: the normal build and the sanitizer build);
#   - checks the binary package's control fields and files (dpkg-deb -I and -c are shown);
#   - judges the build with Debian 13's tools in a fresh Debian 13 system, whichever release
#     built it: lintian -E -I --pedantic on the .changes (source and binaries) must find no
#     error or warning, hardening-check must answer yes throughout for the game, and blhc must
#     find nothing in the build log;
#   - runs the autopkgtest on the packages in a fresh system of the release (autopkgtest's null
#     server there: the installed game from its desktop entry under Xvfb).
# The packages and the logs stay in OUT. Needs root; skipped (77) without it outside CI.
# Usage: tests/shell/package_test.sh OUT
set -euo pipefail
export LC_ALL=C.UTF-8
project=$(cd "$(dirname "$0")/../.." && pwd)
cd "$project"
source scripts/release.sh

out=${1:?usage: package_test.sh OUT}
note() { echo "[${SECONDS}s] package: $*"; }
fail() {
    echo "FAIL: package: $*" >&2
    exit 1
}
if [ "$(id -u)" -ne 0 ]; then
    [ "${CI:-}" != true ] || fail "the package step needs root (fresh systems by chroot)"
    echo "SKIPPED: the package step needs root (fresh systems by chroot)"
    exit 77
fi
for tool in dpkg-deb dpkg-parsechangelog sha256sum unshare chroot; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

rm -rf "$out"
mkdir -p "$out/first" "$out/second" "$out/judged"
out=$(realpath "$out")

if [ "$PARUMONA_DEBIAN" = 13 ]; then
    note "the build with the tests"
    scripts/package "$out/first"
else
    note "the first build (the tests ran in the test command's builds)"
    scripts/package --nocheck "$out/first"
fi
note "the other build"
scripts/package --other "$out/second"

arch=$(dpkg --print-architecture)
changes=$(cd "$out/first" && ls parumona_*_"$arch".changes)
version=$(sed -n 's/^Version: //p' "$out/first/$changes")
case $PARUMONA_DEBIAN in
12) [ "$version" = 1.0.0-1~deb12u1 ] || fail "Debian 12's build is version $version" ;;
13) [ "$version" = 1.0.0-1 ] || fail "Debian 13's build is version $version" ;;
esac
deb=$out/first/parumona_${version}_$arch.deb
dbgsym=$out/first/parumona-dbgsym_${version}_$arch.deb
[ -f "$deb" ] && [ -f "$dbgsym" ] || fail "no $(basename "$deb") and $(basename "$dbgsym"): $(ls "$out/first")"
for file in parumona_${version}.dsc parumona_1.0.0.orig.tar.xz parumona_${version}.debian.tar.xz \
    parumona_${version}_$arch.buildinfo; do
    [ -f "$out/first/$file" ] || fail "the build made no $file"
done

# --- the binary package -------------------------------------------------------------------

echo "--- dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb" | tee "$out/info"
field() { sed -n "s/^ $1: //p" "$out/info"; }
[ "$(field Package) $(field Version)" = "parumona $version" ] || fail "package $(field Package) $(field Version)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
depends=$(field Depends)
# The font the text needs, and what dpkg-shlibdeps found the program linked against (Debian 13
# renamed the Qt libraries for its 64-bit time: libqt6widgets6t64); xcb for the X11 property.
for needed in 'fonts-ipafont-gothic | fonts-japanese-gothic' 'libc6 (' 'libqt6widgets6' 'libxcb1'; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)', not qt6-wayland"

echo "--- dpkg-deb -c $(basename "$deb")"
dpkg-deb -c "$deb" | tee "$out/contents"
awk '$1 !~ /^d/ { print $NF }' "$out/contents" | sort >"$out/files"
sort >"$out/expected" <<'FILES'
./usr/games/parumona
./usr/games/parumona-launcher
./usr/share/applications/net.parumona.Parumona.desktop
./usr/share/doc/parumona/changelog.Debian.gz
./usr/share/doc/parumona/copyright
./usr/share/icons/hicolor/128x128/apps/net.parumona.Parumona.png
./usr/share/icons/hicolor/256x256/apps/net.parumona.Parumona.png
./usr/share/icons/hicolor/32x32/apps/net.parumona.Parumona.png
./usr/share/icons/hicolor/64x64/apps/net.parumona.Parumona.png
./usr/share/lintian/overrides/parumona
./usr/share/man/man6/parumona-launcher.6.gz
./usr/share/man/man6/parumona.6.gz
./usr/share/metainfo/net.parumona.Parumona.metainfo.xml
FILES
diff -u "$out/expected" "$out/files" || fail "the package holds other files than those above"
grep -q '^-rwxr-xr-x .* ./usr/games/parumona-launcher$' "$out/contents" || fail "the launcher is not executable"
echo "--- dpkg-deb -I $(basename "$dbgsym")"
dpkg-deb -I "$dbgsym"
echo "--- dpkg-deb -c $(basename "$dbgsym")"
dpkg-deb -c "$dbgsym"

# --- the same bytes from both builds ------------------------------------------------------

echo "--- sha256 of the two builds' packages"
same=yes
for first in "$out"/first/*.deb; do
    name=$(basename "$first")
    second=$out/second/$name
    a=$(sha256sum <"$first" | cut -d' ' -f1)
    b=$(sha256sum <"$second" 2>/dev/null | cut -d' ' -f1 || echo missing)
    printf '%s\n  first:  %s\n  second: %s\n' "$name" "$a" "${b:-missing}"
    [ "$a" = "$b" ] || same=no
done
if [ "$same" = no ]; then
    note "the builds differ; diffoscope on them"
    scripts/fresh_root.sh "$PARUMONA_CODENAME" "$out" '
        apt-get update -qq && apt-get install -y -qq --no-install-recommends diffoscope-minimal >/dev/null
        cd /srv/io && for deb in first/*.deb; do
            diffoscope --text - "$deb" "second/${deb#first/}" || true
        done' | tee "$out/diffoscope.txt"
    fail "the two builds gave different packages (above; $out/diffoscope.txt)"
fi

# --- Debian 13's judges -------------------------------------------------------------------

note "lintian, hardening-check and blhc of Debian 13"
dpkg-deb -x "$deb" "$out/judged/root"
cp "$out/first/parumona_${version}_$arch.build" "$out/judged/build.log"
# hardening-check asks every program for both architectures' control-flow protection: amd64's
# (-fcf-protection) and arm64's (-mbranch-protection); each build is held to its own. On amd64
# the program keeps the IBT mark only when every linked input has it, and neither release's C
# library's start files do (Debian's C library is built without it): then the build log's
# linker report must name only the system's files (those, and GoogleTest's libraries in the test
# programs), never an object or library of the build's own, and the one check is left out.
unasked=()
case $arch in
amd64) unasked+=(--nobranchprotection) ;;
arm64) unasked+=(--nocfprotection) ;;
esac
[ "$PARUMONA_DEBIAN" != 12 ] || unasked=(--nobranchprotection)
echo "--- the program's property notes"
readelf -n "$out/judged/root/usr/games/parumona" | grep -A3 'GNU_PROPERTY\|Properties' || echo "(none)"
if [ "$arch" = amd64 ] && ! readelf -n "$out/judged/root/usr/games/parumona" | grep -q 'x86 feature:.*IBT'; then
    unmarked=$(sed -n 's/^.*ld[^:]*: \([^ :]*\): warning: missing IBT.*$/\1/p' "$out/judged/build.log" | sort -u)
    [ -n "$unmarked" ] ||
        fail "the program has no IBT mark and the build log names no input without it (is -z cet-report lost?)"
    echo "--- the linked inputs without the IBT mark, as the linker names them"
    echo "$unmarked"
    own=$(grep -v '^/usr/lib/' <<<"$unmarked" || true)
    [ -z "$own" ] || fail "inputs of the build's own lack the control-flow mark: $own"
    unasked+=(--nocfprotection)
fi
judge_status=0
scripts/fresh_root.sh trixie "$out" '
    set -u
    changes=$1
    shift
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends lintian blhc devscripts >/dev/null
    cd /srv/io
    status=0
    echo "--- lintian -E -I --pedantic $changes (lintian $(dpkg-query -W -f="\${Version}" lintian))"
    lintian -E -I --pedantic --fail-on error,warning "first/$changes" || status=1
    echo "--- hardening-check $* /usr/games/parumona"
    hardening-check "$@" judged/root/usr/games/parumona || status=1
    # PIE is the compiler'"'"'s default, which blhc cannot see in the log; --all would ask for -fPIE.
    echo "--- blhc --bindnow --line-numbers"
    if blhc --bindnow --line-numbers judged/build.log; then echo "blhc: nothing found"; else status=1; fi
    exit $status' "$changes" "${unasked[@]}" 2>&1 | grep -v '^running with root privileges is not recommended!$' |
    tee "$out/judged/report.txt" || judge_status=$?
grep -q '^--- blhc' "$out/judged/report.txt" || judge_status=1
[ "$judge_status" -eq 0 ] || fail "lintian, hardening-check or blhc found something (above)"

# --- autopkgtest --------------------------------------------------------------------------

note "autopkgtest in a fresh Debian $PARUMONA_DEBIAN system"
test_status=0
scripts/fresh_root.sh "$PARUMONA_CODENAME" "$out" '
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends autopkgtest >/dev/null
    autopkgtest --output-dir /tmp/autopkgtest "/srv/io/first/$1" -- null
    status=$?
    cp -r /tmp/autopkgtest /srv/io/autopkgtest
    exit $status' "$changes" >"$out/autopkgtest.log" 2>&1 || test_status=$?
[ "$test_status" -eq 0 ] || { tail -n 80 "$out/autopkgtest.log"; fail "autopkgtest failed (exit code $test_status)"; }
echo "--- autopkgtest summary"
cat "$out/autopkgtest/summary"
echo "package test passed"
