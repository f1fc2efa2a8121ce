# Sourced by the scripts: which Debian release this is, and what differs between the releases
# the project supports. Stops with a message on any other system.
#   PARUMONA_DEBIAN    the release's number (12, 13)
#   PARUMONA_CODENAME  its code name (bookworm, trixie)
#   PARUMONA_CLANG     the clang the release ships (fuzzer, sanitizer runtime, clang-format)

# Read, not sourced: the file is data.
os_field() {
    sed -n "s/^$1=//p" /etc/os-release 2>/dev/null | head -n1 | tr -d '"'"'"
}
PARUMONA_DEBIAN=
PARUMONA_CODENAME=
[ "$(os_field ID)" = debian ] && PARUMONA_CODENAME=$(os_field VERSION_CODENAME)

case $PARUMONA_CODENAME in
bookworm)
    PARUMONA_DEBIAN=12
    PARUMONA_CLANG=14
    ;;
trixie)
    PARUMONA_DEBIAN=13
    PARUMONA_CLANG=19
    ;;
*)
    echo "This is $(os_field PRETTY_NAME || true). The project's scripts know Debian 12 (bookworm) and Debian 13 (trixie);" \
        "on other systems install a C++20 compiler, CMake and Qt 6 yourself and see README.md." >&2
    exit 1
    ;;
esac
export PARUMONA_DEBIAN PARUMONA_CODENAME PARUMONA_CLANG
