# Run by CPack between staging the install and packing it, to give the files Debian's layout.
#
# A Debian game keeps its programs in /usr/games, which is on every Debian user's PATH, while an
# install into a prefix of one's own (cmake --install) puts them in bin/ beside other programs.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(GLOB programs ${usr}/bin/*)
if(NOT programs)
    message(FATAL_ERROR "no programs staged in ${usr}/bin")
endif()
file(MAKE_DIRECTORY ${usr}/games)
foreach(program IN LISTS programs)
    get_filename_component(name ${program} NAME)
    file(RENAME ${program} ${usr}/games/${name})
endforeach()
file(REMOVE_RECURSE ${usr}/bin)  # empty now

# CPack has stripped the game of its symbols; the compiler's notes go too, as Debian's own
# packaging tools do.
execute_process(COMMAND ${CPACK_PARUMONA_STRIP} --remove-section=.comment --remove-section=.note
                        ${usr}/games/parumona
    RESULT_VARIABLE result)
if(result)
    message(FATAL_ERROR "strip ${usr}/games/parumona: ${result}")
endif()
