# Installs the build into a fresh prefix and checks that a desktop finds the game there.
# cmake -DBUILD=<build folder> -DBINDIR=<programs' folder in the prefix, bin or games>
#       -DVALIDATE=<desktop-file-validate> -DFRAME_CHECK=<frame_check> -P install_test.cmake
set(prefix ${BUILD}/install-test)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(entry share/applications/net.parumona.Parumona.desktop)
set(icons)
foreach(size 32 64 128 256)
    list(APPEND icons share/icons/hicolor/${size}x${size}/apps/net.parumona.Parumona.png)
endforeach()
foreach(file ${BINDIR}/parumona ${BINDIR}/parumona-launcher ${entry} ${icons}
        share/metainfo/net.parumona.Parumona.metainfo.xml
        share/man/man6/parumona.6 share/man/man6/parumona-launcher.6)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND test -x ${prefix}/${BINDIR}/parumona-launcher RESULT_VARIABLE result)
if(result)
    message(FATAL_ERROR "the launcher is not executable")
endif()

execute_process(COMMAND ${VALIDATE} ${prefix}/${entry} RESULT_VARIABLE result)
if(result)
    message(FATAL_ERROR "the installed desktop entry is not valid")
endif()
file(STRINGS ${prefix}/${entry} exec REGEX "^(Exec|Icon|StartupWMClass)=")
if(NOT exec STREQUAL "Exec=parumona-launcher;Icon=net.parumona.Parumona;StartupWMClass=parumona")
    message(FATAL_ERROR "the entry starts or shows something else: ${exec}")
endif()

# Every size is the 32-pixel icon enlarged with hard edges, pixel for pixel.
list(GET icons 0 small)
foreach(icon IN LISTS icons)
    string(REGEX MATCH "[0-9]+x[0-9]+" size ${icon})
    execute_process(COMMAND ${FRAME_CHECK} enlarged ${prefix}/${small} ${prefix}/${icon}
        OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE result)
    if(result)
        message(FATAL_ERROR "the ${size} icon is not the small one enlarged: ${said}")
    endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
