# Run by ctest before the tests of one test program (through the program's
# include file, written by velm_tests): lists the program's cases and declares
# one test per suite, so a suite's cases share one process start (under the
# sanitizers a large program takes a good part of a second to start and to
# check its leaks at exit). Value-parameterized cases are mostly shards of
# corpus work meant to spread over the cores: each stays its own test. The
# listing is kept beside the program and made again when the program changed.
#
# In: VELM_SUITES_PROGRAM, VELM_SUITES_WORKDIR, VELM_SUITES_OUT (the tests file
# written), VELM_SUITES_ENV (the environment list), VELM_SUITES_FAIL (the output
# that fails a test), VELM_SUITES_PER_CASE (a pattern of the suites whose cases
# run as processes of their own; empty for none).

cmake_policy(VERSION 3.25)

if(NOT EXISTS "${VELM_SUITES_PROGRAM}")
  add_test("${VELM_SUITES_PROGRAM}-not-built" "${VELM_SUITES_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${VELM_SUITES_OUT}" OR "${VELM_SUITES_PROGRAM}" IS_NEWER_THAN "${VELM_SUITES_OUT}")
  # Listing allocates little: the leak check at its exit is skipped.
  set(kept_asan_options "$ENV{ASAN_OPTIONS}")
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
  execute_process(COMMAND "${VELM_SUITES_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${VELM_SUITES_WORKDIR}"
                  TIMEOUT 120
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE listing_errors
                  RESULT_VARIABLE listed)
  set(ENV{ASAN_OPTIONS} "${kept_asan_options}")
  get_filename_component(program_name "${VELM_SUITES_PROGRAM}" NAME)
  if(NOT listed EQUAL 0)
    # A program that cannot list its cases fails as one test that says so,
    # rather than leaving the run without its cases unnoticed.
    string(REPLACE "\n" " " listing_errors "${listing_errors}")
    file(WRITE "${VELM_SUITES_OUT}"
         "add_test([==[${program_name}.listing]==] sh -c [==[echo 'cannot list the cases of ${program_name} (${listed}): ${listing_errors}'; exit 1]==])\n")
  else()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suite "")
    set(names)
    set(filters)
    foreach(line IN LISTS lines)
      if(line MATCHES "^Running main" OR line STREQUAL "")
        continue()
      endif()
      if(line MATCHES "^([^ #]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  ([^ #]+)")
        set(case "${CMAKE_MATCH_1}")
        if(suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
          continue()
        endif()
        if(case MATCHES "/" OR (NOT VELM_SUITES_PER_CASE STREQUAL "" AND suite MATCHES "${VELM_SUITES_PER_CASE}"))
          list(APPEND names "${suite}.${case}")
          list(APPEND filters "${suite}.${case}")
        elseif(NOT "${suite}" IN_LIST names)
          list(APPEND names "${suite}")
          list(APPEND filters "${suite}.*")
        endif()
      endif()
    endforeach()
    # Only the names are kept: the tests' settings come from the including
    # file at every run, so a changed setting needs no new listing.
    file(WRITE "${VELM_SUITES_OUT}" "set(velm_suite_names [==[${names}]==])\nset(velm_suite_filters [==[${filters}]==])\n")
  endif()
endif()
set(velm_suite_names)
set(velm_suite_filters)
include("${VELM_SUITES_OUT}")
foreach(name filter IN ZIP_LISTS velm_suite_names velm_suite_filters)
  add_test("${name}" "${VELM_SUITES_PROGRAM}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${VELM_SUITES_WORKDIR}"
                       ENVIRONMENT "${VELM_SUITES_ENV}" FAIL_REGULAR_EXPRESSION "${VELM_SUITES_FAIL}")
  # A lone case that skipped is listed as skipped; a suite is not, since one
  # skipped case would hide its other cases' failures.
  if(name STREQUAL filter)
    set_tests_properties("${name}" PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endif()
endforeach()
