# GoogleTest for the tests of either build, and how a test program is registered.
include(GoogleTest)
if(WIN32)
    # No GoogleTest for mingw in Debian: its source, shipped by the googletest package.
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()

# The warnings every test program is built with (the product's targets set their own).
# Tables of cases leave out the members that keep their defaults, on purpose.
set(NEMBREL_TEST_WARNINGS -Wall -Wextra -Werror)

# Every test has a label, its tier: unit (the GoogleTest cases of the core, the shell and
# the command line's driver, and the fuzz corpora replayed), e2e (a program run by a script
# as a user would), window (the windows' tests), package (an installer's), big (cases that
# take gigabytes of memory or more than 20 s: left out of the quick tier and the sanitizer
# run, and run one at a time).
set(NEMBREL_BIG_TEST_PROPERTIES LABELS big TIMEOUT 900 RESOURCE_LOCK memory)

# Each test case is a test of its own on Linux. Under wine each start of a program costs
# a second or more, so there a test program runs as one test (scripts/wine-once-more.sh), without the cases named in
# WINDOWS_EXCLUDE (a gtest filter) that hold only on POSIX systems. The cases named in BIG
# (a gtest filter, Linux only) are labelled big, the others unit.
function(nembrel_add_gtests target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "WINDOWS_EXCLUDE;BIG" "")
    target_compile_options(${target} PRIVATE ${NEMBREL_TEST_WARNINGS})
    if(WIN32)
        # Through wine-once-more.sh, which runs it under wine, again if wine's loader lost
        # its server before it started.
        set(run ${PROJECT_SOURCE_DIR}/scripts/wine-once-more.sh $<TARGET_FILE:${target}>)
        if(ARG_WINDOWS_EXCLUDE)
            add_test(NAME ${target} COMMAND ${run} --gtest_filter=-${ARG_WINDOWS_EXCLUDE})
        else()
            add_test(NAME ${target} COMMAND ${run})
        endif()
        set_tests_properties(${target} PROPERTIES LABELS unit)
    elseif(ARG_BIG)
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER -${ARG_BIG}
                             PROPERTIES LABELS unit)
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER ${ARG_BIG}
                             PROPERTIES ${NEMBREL_BIG_TEST_PROPERTIES})
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
    endif()
endfunction()

# A test script that runs one of the build's programs as a user would: SCRIPT COMMAND...,
# where COMMAND is the program, or wine and the program in the Windows build. Labelled e2e.
function(nembrel_add_program_test name script target)
    add_test(NAME ${name} COMMAND ${script} ${CMAKE_CROSSCOMPILING_EMULATOR}
                                  $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES LABELS e2e)
endfunction()
