# Run by ctest before the tests: each test case of one GoogleTest program becomes a CTest test.
# The list is taken from the program when it is newer than the list last written. A test that
# skips fails, as the window suites' do: a green run then lists no skipped test, and nobody learns
# to read past the line. (CMake's own discovery marks a skip as passed over, and a property once
# set there cannot be taken back.) A disabled test (DISABLED_ before its name or its suite's) is
# listed too and fails: it would pass having run nothing.
# Given: LUMO_LIST_PROGRAM, LUMO_LIST_LAUNCHER (the command before it), LUMO_LIST_FILTER (the
# suites that run elsewhere, in --gtest_filter's form, or empty), LUMO_LIST_FILE, LUMO_LIST_WORK
# and LUMO_LIST_TIMEOUT, from the file that includes this one: a change to either writes the list
# again.
list(GET LUMO_LIST_LAUNCHER 0 home)
foreach(needed "${LUMO_LIST_PROGRAM}" "${home}")
  if(NOT EXISTS "${needed}")
    get_filename_component(program "${needed}" NAME)
    add_test("${program}_NOT_BUILT" "${program}_NOT_BUILT")
    return()
  endif()
endforeach()

if(NOT EXISTS "${LUMO_LIST_FILE}" OR NOT "${LUMO_LIST_FILE}" IS_NEWER_THAN "${LUMO_LIST_PROGRAM}" OR
   NOT "${LUMO_LIST_FILE}" IS_NEWER_THAN "${CMAKE_PARENT_LIST_FILE}" OR
   NOT "${LUMO_LIST_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  set(filter)
  if(LUMO_LIST_FILTER)
    set(filter "--gtest_filter=${LUMO_LIST_FILTER}")
  endif()
  execute_process(
    COMMAND ${LUMO_LIST_LAUNCHER} "${LUMO_LIST_PROGRAM}" --gtest_list_tests ${filter}
    WORKING_DIRECTORY "${LUMO_LIST_WORK}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${LUMO_LIST_PROGRAM} did not list its tests (${result}):\n${listing}${errors}")
  endif()

  # "Suite." lines, each followed by its "  Test" lines; a parameterised one carries its value
  # in a comment, which names the test in place of the value's index.
  set(quoted "[==[${LUMO_LIST_PROGRAM}]==]")
  # Every program's list is read in the same scope: what the one before left is cleared.
  set(launcher "")
  foreach(part ${LUMO_LIST_LAUNCHER})
    string(APPEND launcher " [==[${part}]==]")
  endforeach()
  set(script "")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)( +# GetParam\\(\\) = (.*))?$")
      set(test "${CMAKE_MATCH_1}")
      set(value "${CMAKE_MATCH_3}")
      set(name "${suite}.${test}")
      if(NOT value STREQUAL "" AND test MATCHES "^(.*)/[0-9]+$")
        set(name "${suite}.${CMAKE_MATCH_1}/${value}")
      endif()
      string(APPEND script
        "add_test([==[${name}]==]${launcher} ${quoted} [==[--gtest_filter=${suite}.${test}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${LUMO_LIST_WORK}]==] "
        "TIMEOUT ${LUMO_LIST_TIMEOUT} FAIL_REGULAR_EXPRESSION [==[\\[  SKIPPED \\];YOU HAVE [0-9]+ DISABLED TESTS?]==])\n")
    endif()
  endforeach()
  file(WRITE "${LUMO_LIST_FILE}" "${script}")
endif()
include("${LUMO_LIST_FILE}")
