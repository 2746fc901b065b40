# Registers a GoogleTest program with CTest as one test per test suite, named "<program>/<suite>".
#
# A test process pays for its start before its first case: the sanitizers' set-up, the OpenGL
# driver and the fonts, and at exit the leak check; for a drawing test that is most of its time.
# Running each suite's cases in one process pays for it once per suite instead of once per case.
# The cases of a suite run in a fresh process of their own, in the order they are written, and
# every case's result goes into "Testing/cases/<program>.<suite>.xml" under the build folder, which
# scripts/run-tests counts and reports case by case when one fails.
#
#   bw_add_suite_tests(<target> [ENVIRONMENT <var=value;...>] [TIMEOUT <seconds>])
#
# The suites are read from the program (--gtest_list_tests) when CTest starts, as
# gtest_discover_tests(... DISCOVERY_MODE PRE_TEST) does, so adding a test needs no new configure.

function(bw_add_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "ENVIRONMENT")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  set(cases_dir "${CMAKE_BINARY_DIR}/Testing/cases")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  # One list of variables, however the caller split it into arguments.
  string(REPLACE "\\;" ";" environment "${arg_ENVIRONMENT}")
  set(template [==[
set(program "$<TARGET_FILE:@target@>")
if(NOT EXISTS "${program}")
  add_test(@target@_NOT_BUILT @target@_NOT_BUILT)
  return()
endif()
execute_process(COMMAND "${program}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listed
                TIMEOUT 60)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "Cannot list the tests of ${program}: ${listed}\n${listing}${listing_errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite line is the suite's name and a dot ("Suite." or "Prefix/Suite/0.  # TypeParam = ...");
  # case lines are indented, and gtest_main's greeting has a space before its first dot.
  if(line MATCHES "^([^ #.]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    # Two programs may have suites of one name: the program's name keeps the tests apart.
    set(name "@target@/${suite}")
    string(REPLACE "/" "." file_name "${name}")
    add_test("${name}" "${program}" "--gtest_filter=${suite}.*"
             "--gtest_output=xml:@cases_dir@/${file_name}.xml")
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT "@environment@" TIMEOUT @arg_TIMEOUT@)
  endif()
endforeach()
]==])
  string(CONFIGURE "${template}" content @ONLY)
  file(GENERATE OUTPUT "${script}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
