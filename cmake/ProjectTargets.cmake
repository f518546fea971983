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

# gadget_test(<target> DIRS <folder>... DEPS ...): one test program for the test files of the folders.
function(gadget_test target)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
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
    # Test names without the parameter's value: the tables name their rows, and a value printed as its
    # bytes (pointers included) would change the name from one build to the next. A child test (its
    # suite's name ends in Child, see tests/support/ChildTest.h) runs inside its parent test only: listed on
    # its own it would only start a process to skip.
    gtest_discover_tests(${target}
        NO_PRETTY_VALUES NO_PRETTY_TYPES
        TEST_FILTER "-*Child.*"
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        # One variable per property: a list in one property value would be split into separate arguments.
        PROPERTIES ENVIRONMENT "GADGET_FIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
                   ENVIRONMENT_MODIFICATION "GADGET_BUNDLE=set:${GADGET_BUNDLE_DIR}"
        DISCOVERY_TIMEOUT 60)
    # What the filter leaves out is child tests only: run alone, each skips, so a test named as one that
    # does not would pass here and fail this check.
    add_test(NAME ${target}.ChildTestsOnlySkipOnTheirOwn COMMAND ${target} "--gtest_filter=*Child.*")
    set_tests_properties(${target}.ChildTestsOnlySkipOnTheirOwn PROPERTIES
        FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9]")
endfunction()
