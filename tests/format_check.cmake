# Fails when a C++ source is not in the house style (.clang-format): each one is given to
# clang-format, which must want no change.
# cmake -DROOT=<source folder> -DCLANG_FORMAT=<clang-format> -P format_check.cmake
set(sources)
foreach(folder rules highscore screen shell tools bench fuzz tests)
    file(GLOB_RECURSE found ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
    list(APPEND sources ${found})
endforeach()
list(SORT sources)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
    RESULT_VARIABLE result ERROR_VARIABLE complaints)
if(result)
    message(FATAL_ERROR "not in the house style (clang-format -i fixes it):\n${complaints}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources in the house style")
