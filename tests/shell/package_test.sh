#!/usr/bin/env bash
# Makes the Debian package from the build's CPack configuration, as `cpack -G DEB` in the build
# folder does, but from a scratch copy of the install so that the build folder is left alone;
# checks its control fields, its files, its stripped program and its changelog, and that lintian
# finds neither errors nor warnings (every tag it gives is shown). The package is left in
# BUILD_FOLDER/package/ for the test that installs it.
# Usage: package_test.sh CMAKE CPACK BUILD_FOLDER VERSION
set -euo pipefail
export LC_ALL=C.UTF-8

for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian file; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool not found"; exit 77; }
done

cmake=$1
cpack=$2
build=$(realpath "$3")
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# CPack's own install would first run the build folder's "preinstall" target, which checks the
# whole build and may rebuild under other tests; the install it then makes is the one that
# `cmake --install` makes, and that goes to the scratch folder instead.
umask 022  # as packages are made; CPack sets the folders' modes, cmake --install leaves them
cat >"$work/CPackConfig.cmake" <<CONFIG
include("$build/CPackConfig.cmake")
set(strip)
if(CPACK_STRIP_FILES)
    set(strip --strip)
endif()
execute_process(COMMAND "$cmake" --install "$build" --prefix "$work/stage\${CPACK_PACKAGING_INSTALL_PREFIX}" \${strip}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALLED_DIRECTORIES "$work/stage;.")
set(CPACK_PACKAGE_DIRECTORY "$work/out")
CONFIG
(cd "$work" && "$cpack" -G DEB --config "$work/CPackConfig.cmake") >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
deb=$work/out/parumona_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"

echo "--- dpkg-deb -I"
dpkg-deb -I "$deb" | tee "$work/info"
field() { sed -n "s/^ $1: //p" "$work/info"; }
[ "$(field Package) $(field Version)" = "parumona $version" ] ||
    fail "package $(field Package) $(field Version)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
depends=$(field Depends)
# The font the text needs, and what dpkg-shlibdeps found the program linked against (Debian 13
# renamed the Qt libraries for its 64-bit time: libqt6widgets6t64).
for needed in 'fonts-ipafont-gothic | fonts-japanese-gothic' 'libc6 (' 'libqt6widgets6'; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)', not qt6-wayland"

echo "--- dpkg-deb -c"
dpkg-deb -c "$deb" | tee "$work/contents"
awk '$1 !~ /^d/ { print $NF }' "$work/contents" | sort >"$work/files"
sort >"$work/expected" <<'FILES'
./usr/games/parumona
./usr/games/parumona-launcher
./usr/share/applications/net.parumona.Parumona.desktop
./usr/share/doc/parumona/changelog.gz
./usr/share/doc/parumona/copyright
./usr/share/icons/hicolor/128x128/apps/net.parumona.Parumona.png
./usr/share/icons/hicolor/256x256/apps/net.parumona.Parumona.png
./usr/share/icons/hicolor/32x32/apps/net.parumona.Parumona.png
./usr/share/icons/hicolor/64x64/apps/net.parumona.Parumona.png
./usr/share/man/man6/parumona-launcher.6.gz
./usr/share/man/man6/parumona.6.gz
./usr/share/metainfo/net.parumona.Parumona.metainfo.xml
FILES
diff -u "$work/expected" "$work/files" || fail "the package holds other files than those above"
grep -q '^-rwxr-xr-x .* ./usr/games/parumona-launcher$' "$work/contents" ||
    fail "the launcher is not executable"

dpkg-deb -x "$deb" "$work/root"
file "$work/root/usr/games/parumona" | grep -q ', stripped' || fail "the program is not stripped"
zcat "$work/root/usr/share/doc/parumona/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's last entry is not version $version"

echo "--- lintian"
status=0
# The appstream tag of Debian 13's lintian (2.122; Debian 12's has none) is the metainfo test's
# work, with its own list of what is expected: AppStream 1.0's missing homepage would fail it.
suppress=()
appstream_tag=appstream-metadata-validation-failed
lintian-explain-tags "$appstream_tag" >/dev/null 2>&1 && suppress=(--suppress-tags "$appstream_tag")
lintian -I --pedantic --fail-on error,warning "${suppress[@]}" "$deb" 2>&1 | tee "$work/lintian" || status=$?
[ "$status" -eq 0 ] || fail "lintian found errors or warnings (exit code $status)"

mkdir -p "$build/package"
rm -f "$build"/package/*.deb
cp "$deb" "$build/package/"
echo "package test passed"
