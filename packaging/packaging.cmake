# The documents a Debian package carries, installed by every install, and the Debian package
# itself: `cpack -G DEB` in the build folder makes parumona_<version>+deb<release>_amd64.deb.

set(PARUMONA_MAINTAINER "The ぱるもな developers <developers@parumona.net>")
set(docs ${PROJECT_BINARY_DIR}/packaging)

# Debian wants documents compressed for good, and without a time stamp so that two builds of one
# version give the same bytes.
find_program(PARUMONA_GZIP gzip REQUIRED)
function(parumona_gzip source target)
    execute_process(COMMAND ${PARUMONA_GZIP} -9nc ${source} OUTPUT_FILE ${target}
        RESULT_VARIABLE result)
    if(result)
        message(FATAL_ERROR "gzip ${source}: ${result}")
    endif()
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# Debian's machine-readable copyright file around the licence text of LICENSE: its permission
# text as the licence paragraph, one space in, empty lines as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(FIND "${license_text}" "Permission is hereby granted" permission)
string(SUBSTRING "${license_text}" ${permission} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${docs}/copyright @ONLY)

# The build for a release gets an entry of its own on top, as Debian's rebuilds for a release do,
# with a fixed date (the day the builds per release began) so that the bytes stay the same from
# build to build.
set(release_build_date "Thu, 17 Dec 2026 12:00:00 +0000")
set(changelog ${CMAKE_CURRENT_LIST_DIR}/changelog)
if(NOT PARUMONA_PACKAGE_VERSION STREQUAL PROJECT_VERSION)
    file(READ ${changelog} upstream)
    set(changelog ${docs}/changelog)
    file(WRITE ${changelog} "parumona (${PARUMONA_PACKAGE_VERSION}) ${os_codename}; urgency=medium\n\n"
        "  * Built for Debian ${os_version}.\n\n -- ${PARUMONA_MAINTAINER}  ${release_build_date}\n\n"
        "${upstream}")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_LIST_DIR}/changelog /etc/os-release)
endif()
parumona_gzip(${changelog} ${docs}/changelog.gz)
install(FILES ${docs}/copyright ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(page parumona parumona-launcher)
    parumona_gzip(${CMAKE_CURRENT_LIST_DIR}/${page}.6 ${docs}/${page}.6.gz)
    install(FILES ${docs}/${page}.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parumona)
set(CPACK_PACKAGE_VERSION ${PARUMONA_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The ぱるもな developers")
set(CPACK_PACKAGE_CONTACT ${PARUMONA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-block puzzle game with vases")
set(CPACK_PACKAGE_DESCRIPTION [[
Columns of three coloured vases fall into a well six cells wide and nine deep.
Three or more vases of one colour in a line, across, up and down or on either
diagonal, are cleared; the vases above fall into the gaps, and new lines
formed by that fall clear again as a chain, each link scoring more. Every
fifteen cleared vases raise the level and the fall speeds up.

Played with the keyboard alone. The best score is kept in the player's data
folder when the game is started from the desktop menu.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_staging.cmake)
set(CPACK_PARUMONA_STRIP ${CMAKE_STRIP})  # for that script

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a Japanese font every text on the screen is empty boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
# Without it a Wayland session runs the game through X11.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)
