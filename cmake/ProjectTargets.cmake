# One place that says how a target of this project is built: warnings, and a library per folder.

option(GADGET_WERROR "Treat compiler warnings as errors" OFF)

function(set_target_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(GADGET_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# gadget_library(<target> ALIAS <Ns::Name> [RECURSE] [DEPS ...] [PRIVATE_DEPS ...])
# Every .cpp file in the calling folder (and its sub-folders with RECURSE) belongs to the library, so a
# new class is a new file pair and nothing else.
function(gadget_library target)
    cmake_parse_arguments(ARG "RECURSE" "ALIAS" "DEPS;PRIVATE_DEPS" ${ARGN})
    if(ARG_RECURSE)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    else()
        file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    endif()
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
        set_target_warnings(${target})
    else()
        # A folder that has only headers so far.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
    endif()
    if(ARG_ALIAS)
        add_library(${ARG_ALIAS} ALIAS ${target})
    endif()
endfunction()

option(GADGET_SUITE_PROCESSES "Run each test suite in one process, not each test in its own" OFF)

# gadget_test(<target> DIRS <folder>... DEPS ... [EACH_TEST_ALONE]): one test program for the test files
# of the folders. With GADGET_SUITE_PROCESSES, ctest runs a suite's tests in one process (a sanitizer
# build spends most of a short test on starting and ending the process), except in a program marked
# EACH_TEST_ALONE, whose tests are long enough that running them side by side matters more.
function(gadget_test target)
    cmake_parse_arguments(ARG "EACH_TEST_ALONE" "" "DIRS;DEPS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_warnings(${target})
    if(GADGET_SANITIZE)
        # Each test of the ASan build runs through the settings its leak check needs.
        set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
            "${PROJECT_SOURCE_DIR}/tests/leaks/sanitized-run")
    endif()
    set(fixtures "${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
    if(GADGET_SUITE_PROCESSES AND NOT ARG_EACH_TEST_ALONE)
        # The suites are listed once the program is built (cmake/SuiteTests.cmake); until then ctest
        # says the program is missing.
        set(suite_tests "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${target}>"
                    "-DEMULATOR=$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>"
                    "-DRUNNER=${PROJECT_SOURCE_DIR}/tests/support/run-suite"
                    "-DTEST_FILE=${suite_tests}" "-DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
                    "-DFIXTURES=${fixtures}" "-DBUNDLE=${GADGET_BUNDLE_DIR}"
                    -P "${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake"
            BYPRODUCTS "${suite_tests}"
            VERBATIM)
        set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
        file(WRITE "${include_file}"
            "if(EXISTS [==[${suite_tests}]==])\n"
            "    include([==[${suite_tests}]==])\n"
            "else()\n"
            "    add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
            "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
    else()
        # Test names without the parameter's value: the tables name their rows, and a value printed as
        # its bytes (pointers included) would change the name from one build to the next. A child test
        # (its suite's name ends in Child, see tests/support/ChildTest.h) runs inside its parent test
        # only: listed on its own it would only start a process to skip.
        gtest_discover_tests(${target}
            NO_PRETTY_VALUES NO_PRETTY_TYPES
            TEST_FILTER "-*Child.*"
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
            # One variable per property: a list in one property value would be split into separate
            # arguments.
            PROPERTIES ENVIRONMENT "GADGET_FIXTURES=${fixtures}"
                       ENVIRONMENT_MODIFICATION "GADGET_BUNDLE=set:${GADGET_BUNDLE_DIR}"
            DISCOVERY_TIMEOUT 60)
    endif()
    # What the filter leaves out is child tests only: run alone, each skips, so a test named as one that
    # does not would pass here and fail this check.
    add_test(NAME ${target}.ChildTestsOnlySkipOnTheirOwn COMMAND ${target} "--gtest_filter=*Child.*")
    set_tests_properties(${target}.ChildTestsOnlySkipOnTheirOwn PROPERTIES
        FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9]")
endfunction()
