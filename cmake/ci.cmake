# A CI run (CI=true when configuring) is the proof on a release, so nothing the suite needs may
# be missing there: what is left out elsewhere stops the configure, naming what is missing, and a
# test's skip counts as a failure (see parumona_add_script_test and tests/support/ci_skip.cpp).
if("$ENV{CI}" STREQUAL "true")
    set(PARUMONA_CI ON)
else()
    set(PARUMONA_CI OFF)
endif()

# parumona_left_out(<what> <reason>)
# Says that <what> is not built, and why; under CI the configure fails with it (after the rest
# of the configure, so that one run names everything that is missing).
function(parumona_left_out what reason)
    if(PARUMONA_CI)
        message(SEND_ERROR "${what} cannot be left out under CI=true: ${reason}")
    else()
        message(STATUS "${what} left out: ${reason}")
    endif()
endfunction()
