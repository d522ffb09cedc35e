# One static library per floor, its sources found by folder, so that adding a file needs no edit
# here. Floors are declared lowest first; each depends, privately, on every floor declared before
# it. A floor compiles against a tree of links to its own folders and those of the floors below,
# so an include of a floor above it fails to build. DEPS are outside libraries the floor alone
# uses; PUBLIC_DEPS are outside libraries whose headers its own headers include.
function(lumo_floor name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;PUBLIC_DEPS" ${ARGN})
  set(tree "${CMAKE_BINARY_DIR}/floors/${name}")
  set(sources)
  foreach(folder ${ARG_FOLDERS})
    if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}")
      get_filename_component(parent "${tree}/${folder}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${tree}/${folder}" SYMBOLIC)
    endif()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/Main\\.cpp$")
  get_property(below GLOBAL PROPERTY LUMO_FLOORS)
  set(trees "${tree}")
  foreach(floor ${below})
    list(APPEND trees "${CMAKE_BINARY_DIR}/floors/${floor}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PRIVATE ${trees})
    target_link_libraries(${name} PRIVATE ${below} ${ARG_DEPS} PUBLIC ${ARG_PUBLIC_DEPS})
    target_compile_options(${name} PRIVATE ${LUMO_WARNINGS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${below} ${ARG_PUBLIC_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMO_FLOORS ${name})
endfunction()

# What every test program gets. Each test is a process of its own, over a thousand starts a run:
# linked at a fixed address, a program skips the loader's relocations (in the sanitized build a
# million of them, a third of its start). In Release the test code itself is compiled at -O1, a
# fifth cheaper; the code under test keeps the release optimisation.
# Each test program's forks end with it (lumo_testprocess), and ctest runs it through own_home.
# Every one is listed: the check that no test can be skipped also finds one that no test runs.
function(lumo_test_program name)
  target_link_options(${name} PRIVATE -no-pie)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  target_link_libraries(${name} PRIVATE lumo_testprocess)
  add_dependencies(${name} own_home)
  set_property(GLOBAL APPEND PROPERTY LUMO_TEST_PROGRAMS ${name})
endfunction()

# Writes the path of every test program into a file, one a line, once all are declared.
function(lumo_list_test_programs file)
  set(content "")
  get_property(programs GLOBAL PROPERTY LUMO_TEST_PROGRAMS)
  foreach(program ${programs})
    string(APPEND content "$<TARGET_FILE:${program}>\n")
  endforeach()
  file(GENERATE OUTPUT "${file}" CONTENT "${content}")
endfunction()

# No test may hang a run: ctest ends any test still running after this many seconds, however it
# is started. The longest test (a level of the sample game recorded and replayed) needs about 80
# CPU seconds in the sanitized build on two busy cores, three and a half minutes there.
set(LUMO_TEST_TIMEOUT 600)
set(LUMO_TEST_FOLDERS "LUMO_SAMPLE_DATA=${PROJECT_SOURCE_DIR}/data;LUMO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
# The working folder of every test: a crash writes its crash.txt there, never into the sources.
set(LUMO_TEST_WORK_FOLDER "${CMAKE_BINARY_DIR}/test-work")
file(MAKE_DIRECTORY "${LUMO_TEST_WORK_FOLDER}")

# One GoogleTest program per test folder (tests/<folder>), each test case a CTest test (listed by
# cmake/TestList.cmake, where a skip fails). ELSEWHERE names the program's suites that run only in
# a test of their own (on an X server): here they could only skip, so they are not listed.
function(lumo_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS;ELSEWHERE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${folder}")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} lumo_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  lumo_test_program(${name})
  # The environment reaches each test through own_home before the program, which gives the test a
  # home of its own as it starts (a run starts a thousand tests: it costs a few milliseconds, as
  # env(1) does, where cmake -E env takes a tenth of a second). The tests are handed the sample data of this tree
  # (LUMO_TEST_DATA/../../data is the older spelling of it), and a message box is answered from
  # the (empty) script, never left waiting.
  set(launcher "$<TARGET_FILE:own_home>;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;LUMO_MESSAGEBOX_ANSWERS=;${LUMO_TEST_FOLDERS}")
  set(filter "")
  if(ARG_ELSEWHERE)
    list(TRANSFORM ARG_ELSEWHERE APPEND ".*")
    string(REPLACE ";" ":" filter "-${ARG_ELSEWHERE}")
  endif()
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include}" CONTENT
"set(LUMO_LIST_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(LUMO_LIST_LAUNCHER [==[${launcher}]==])
set(LUMO_LIST_FILTER [==[${filter}]==])
set(LUMO_LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake]==])
set(LUMO_LIST_WORK [==[${LUMO_TEST_WORK_FOLDER}]==])
set(LUMO_LIST_TIMEOUT ${LUMO_TEST_TIMEOUT})
include([==[${PROJECT_SOURCE_DIR}/cmake/TestList.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
