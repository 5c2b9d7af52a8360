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

# Each test case is a test of its own on Linux. Under wine each start of a program costs
# a second or more, so there a test program runs as one test, without the cases named in
# WINDOWS_EXCLUDE (a gtest filter) that hold only on POSIX systems.
function(nembrel_add_gtests target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "WINDOWS_EXCLUDE" "")
    if(WIN32)
        if(ARG_WINDOWS_EXCLUDE)
            add_test(NAME ${target} COMMAND ${target} --gtest_filter=-${ARG_WINDOWS_EXCLUDE})
        else()
            add_test(NAME ${target} COMMAND ${target})
        endif()
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# A test script that runs one of the build's programs as a user would: SCRIPT COMMAND...,
# where COMMAND is the program, or wine and the program in the Windows build.
function(nembrel_add_program_test name script target)
    add_test(NAME ${name} COMMAND ${script} ${CMAKE_CROSSCOMPILING_EMULATOR}
                                  $<TARGET_FILE:${target}>)
endfunction()
