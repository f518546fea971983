# Run after a test program is built (cmake -P): lists its tests and writes a ctest file with one test per
# suite, each running the suite's tests in one process through RUNNER (tests/support/run-suite), which
# names the failed and skipped tests and exits with 77, a skip to ctest, when all of them skipped. Child
# suites (names ending in Child) run inside their parent tests only, so they get no entry.
#   PROGRAM    the test program
#   EMULATOR   what runs it (may be empty)
#   RUNNER     the suite runner
#   TEST_FILE  the ctest file to write
#   WORKING_DIRECTORY, FIXTURES, BUNDLE   as for the program's other tests
if(EMULATOR)
    set(command "${EMULATOR}" "${PROGRAM}")
else()
    set(command "${PROGRAM}")
endif()
execute_process(COMMAND ${command} --gtest_list_tests
    WORKING_DIRECTORY "${WORKING_DIRECTORY}"
    TIMEOUT 60
    RESULT_VARIABLE status
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

set(suites)
string(REPLACE ";" "\\;" lines "${listing}")
string(REPLACE "\n" ";" lines "${lines}")
foreach(line IN LISTS lines)
    # A suite's line starts in the first column and ends its name with a dot; its tests are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
        set(suite "${CMAKE_MATCH_1}")
        if(NOT suite MATCHES "Child$")
            list(APPEND suites "${suite}")
        endif()
    endif()
endforeach()
list(REMOVE_DUPLICATES suites)
if(NOT suites)
    message(FATAL_ERROR "${PROGRAM} lists no test suites:\n${listing}")
endif()

set(script "")
foreach(suite IN LISTS suites)
    set(name "${suite}.*")
    string(APPEND script "add_test([==[${name}]==] [==[${RUNNER}]==] [==[${suite}]==]")
    foreach(word IN LISTS command)
        string(APPEND script " [==[${word}]==]")
    endforeach()
    string(APPEND script " [==[--gtest_filter=${suite}.*]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES"
        " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
        " SKIP_RETURN_CODE 77"
        " ENVIRONMENT [==[GADGET_FIXTURES=${FIXTURES}]==]"
        " ENVIRONMENT_MODIFICATION [==[GADGET_BUNDLE=set:${BUNDLE}]==])\n")
endforeach()
file(WRITE "${TEST_FILE}" "${script}")
