# The test programs and the helpers they share, each registered by one call, so that a folder's
# CMakeLists.txt says only what differs.

# parumona_add_test_library(<name> STATIC|OBJECT SOURCES <file>... [LINKS <library>...])
# A helper that several programs link, compiled once; its folder is on their include path. OBJECT
# for one that replaces functions of the C library or the C++ runtime: nothing names those, so a
# linker would pass over them in an archive.
function(parumona_add_test_library name kind)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LINKS")
    add_library(${name} ${kind} ${arg_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
    parumona_strict(${name})
endfunction()

# parumona_add_test(<program> SOURCES <file>... LINKS <library>...
#                   [ENVIRONMENT <name=value>...] [LABELS <label>...] [NO_RUN])
# Builds a GoogleTest program with the project's warnings and registers its tests, labelled with
# the folder's name (ctest -L highscore). NO_RUN leaves the registering to parumona_test_run, for
# a program whose tests run only under other names. Each program links test_ci_skip, which makes
# a skipped test fail under CI=true.
function(parumona_add_test program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_RUN" "" "SOURCES;LINKS;ENVIRONMENT;LABELS")
    add_executable(${program} ${arg_SOURCES})
    target_link_libraries(${program} PRIVATE ${arg_LINKS} test_ci_skip)
    parumona_strict(${program})
    if(NOT arg_NO_RUN)
        parumona_test_run(${program} ENVIRONMENT ${arg_ENVIRONMENT} LABELS ${arg_LABELS})
    endif()
endfunction()

# parumona_test_run(<program> [SUFFIX <suffix>] [FILTER <pattern>]
#                   [ENVIRONMENT <name=value>...] [LABELS <label>...])
# Registers the program's tests (those FILTER matches) once more, each name followed by SUFFIX.
# They are listed from the program when CTest runs, not at build time, so that the list can never
# be older than the program.
function(parumona_test_run program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUFFIX;FILTER" "ENVIRONMENT;LABELS")
    set(selection)
    if(arg_SUFFIX)
        list(APPEND selection TEST_SUFFIX ${arg_SUFFIX})
    endif()
    if(arg_FILTER)
        list(APPEND selection TEST_FILTER ${arg_FILTER})
    endif()
    string(MAKE_C_IDENTIFIER "${program}${arg_SUFFIX}" run)
    gtest_discover_tests(${program} ${selection} DISCOVERY_MODE PRE_TEST TEST_LIST ${run}_tests)

    # The labels and the environment go on once the tests are listed, from a script of their own:
    # passed through the discovery, a value that is a list (two variables) would fall apart.
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME folder)
    set(labels ${folder} ${arg_LABELS})
    set(properties "LABELS [==[${labels}]==]")
    if(arg_ENVIRONMENT)
        string(APPEND properties " ENVIRONMENT [==[${arg_ENVIRONMENT}]==]")
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${run}_properties.cmake)
    # Under CI a skipped test fails (test_ci_skip); CTest must not then take its output's
    # "[  SKIPPED ]" for a skip. CTest's own CI=true decides, as the program's does.
    string(CONCAT settings "if(${run}_tests)\n"
        "    set_tests_properties(\${${run}_tests} PROPERTIES ${properties})\n"
        "    if(\"\$ENV{CI}\" STREQUAL \"true\")\n"
        "        set_tests_properties(\${${run}_tests} PROPERTIES SKIP_REGULAR_EXPRESSION \"\")\n"
        "    endif()\n"
        "endif()\n")
    file(GENERATE OUTPUT ${script} CONTENT "${settings}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# parumona_add_script_test(NAME <name> COMMAND <command>... [LABELS <label>...] [TIMEOUT <s>]
#                          [ENVIRONMENT <name=value>...] [RESOURCE_LOCK <lock>...]
#                          [FIXTURES_SETUP <fixture>...] [FIXTURES_REQUIRED <fixture>...])
# Registers a test that a script or a program other than a GoogleTest one runs. Such a test exits
# 77 to skip, having said why; under CI (PARUMONA_CI) 77 is a failure like any other status.
function(parumona_add_script_test)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT"
        "COMMAND;LABELS;ENVIRONMENT;RESOURCE_LOCK;FIXTURES_SETUP;FIXTURES_REQUIRED")
    if(NOT arg_NAME OR NOT arg_COMMAND)
        message(FATAL_ERROR "parumona_add_script_test needs a NAME and a COMMAND")
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
    foreach(property LABELS TIMEOUT ENVIRONMENT RESOURCE_LOCK FIXTURES_SETUP FIXTURES_REQUIRED)
        if(DEFINED arg_${property})
            set_property(TEST ${arg_NAME} PROPERTY ${property} ${arg_${property}})
        endif()
    endforeach()
    if(NOT PARUMONA_CI)
        set_property(TEST ${arg_NAME} PROPERTY SKIP_RETURN_CODE 77)
    endif()
endfunction()
