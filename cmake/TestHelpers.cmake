# How tests are registered. Every group is always registered: a test whose
# tool is missing still shows in CTest's summary, as skipped, naming what is
# missing and the scripts/install-deps purpose that installs it; under CI
# (CI=true), where every tool must be there, it fails instead.

set(ROZBITEK_TESTS_DIR ${PROJECT_SOURCE_DIR}/tests)
# The scripts/install-deps list that holds a directory's tools; a directory of
# tests for another platform names its own.
set(ROZBITEK_SETUP_PURPOSE test)

# How many times longer than on this project's build machine a test may take,
# a whole number: the environment's ROZBITEK_TIME_FACTOR when the build is
# configured (a package build sets 10, for Debian's slowest build machines),
# else 1. Every test's time limit and its drivers' own follow it; what a test
# proves does not change.
set(ROZBITEK_TIME_FACTOR "$ENV{ROZBITEK_TIME_FACTOR}")
if(ROZBITEK_TIME_FACTOR STREQUAL "")
  set(ROZBITEK_TIME_FACTOR 1)
elseif(NOT ROZBITEK_TIME_FACTOR MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "ROZBITEK_TIME_FACTOR must be a whole number of 1 or more, not '${ROZBITEK_TIME_FACTOR}'")
endif()
# What every test runs with: that factor, and Python's compiled modules kept
# in the build folder, never beside the sources (as for the drivers that
# configuring runs to list their cases), so that nothing is left to clean there.
set(ENV{PYTHONPYCACHEPREFIX} ${CMAKE_BINARY_DIR}/pycache)
set(ROZBITEK_TEST_ENVIRONMENT ROZBITEK_TIME_FACTOR=${ROZBITEK_TIME_FACTOR}
                              PYTHONPYCACHEPREFIX=$ENV{PYTHONPYCACHEPREFIX})

# The game as a test runs it: through an emulator (node, wine) where the
# game is built for another platform.
set(ROZBITEK_GAME ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:rozbitek>)

# The recorded games, tests/transcripts/NAME.in and NAME.out: their names.
file(GLOB transcript_inputs CONFIGURE_DEPENDS ${ROZBITEK_TESTS_DIR}/transcripts/*.in)
set(ROZBITEK_TRANSCRIPTS "")
foreach(input IN LISTS transcript_inputs)
  cmake_path(GET input STEM name)
  list(APPEND ROZBITEK_TRANSCRIPTS ${name})
endforeach()

# add_test_needing(NAME LABELS label... TIMEOUT seconds [NEEDS tool...] [COMMAND ...])
# Each tool needed is a variable tool.NAME, true (such as the tool's path) when
# the tool is there.
function(add_test_needing name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LABELS;NEEDS;COMMAND")
  set(missing "")
  foreach(tool IN LISTS arg_NEEDS)
    if(NOT tool.${tool})
      list(APPEND missing ${tool})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    set(reason "missing ${missing} (scripts/install-deps ${ROZBITEK_SETUP_PURPOSE} installs it)")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DREASON=${reason} -P ${ROZBITEK_TESTS_DIR}/skip_test.cmake)
  else()
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
  endif()
  math(EXPR timeout "${arg_TIMEOUT} * ${ROZBITEK_TIME_FACTOR}")
  set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}" TIMEOUT ${timeout}
                                          SKIP_REGULAR_EXPRESSION "^SKIPPED: "
                                          ENVIRONMENT "${ROZBITEK_TEST_ENVIRONMENT}")
endfunction()

# add_transcript_tests(PREFIX prefix LABEL label TIMEOUT seconds [NEEDS tool...]
#                      [FIXTURE fixture] [OPTIONS option...] [RUNNER command...]
#                      [GAME command...] [NAMES name...])
# Registers PREFIX.NAME for every transcript (or those of NAMES), played by run_transcript.py
# (given OPTIONS) through RUNNER and GAME, and PREFIX.CODE.NAME for each
# language of po/LINGUAS, the game started with --lang=CODE. GAME is the game
# as tests run it unless said, or any command that plays the game on its
# standard streams: an unpacked package's game, the page in a browser (web/),
# the game under wine or qemu. With FIXTURE, they wait for that fixture to be
# set up.
function(add_transcript_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PREFIX;LABEL;TIMEOUT;FIXTURE" "NEEDS;OPTIONS;RUNNER;GAME;NAMES")
  if(NOT arg_GAME)
    set(arg_GAME ${ROZBITEK_GAME})
  endif()
  if(NOT arg_NAMES)
    set(arg_NAMES ${ROZBITEK_TRANSCRIPTS})
  endif()
  foreach(language "" ${ROZBITEK_LANGUAGES})
    set(prefix ${arg_PREFIX})
    set(options ${arg_OPTIONS})
    if(language)
      set(prefix ${arg_PREFIX}.${language})
      list(APPEND options --lang ${language})
    endif()
    foreach(name IN LISTS arg_NAMES)
      add_test_needing(${prefix}.${name} LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT}
                       NEEDS python3 ${arg_NEEDS}
                       COMMAND ${Python3_EXECUTABLE} ${ROZBITEK_TESTS_DIR}/run_transcript.py ${options}
                               ${name} ${arg_RUNNER} ${arg_GAME})
      if(arg_FIXTURE)
        set_tests_properties(${prefix}.${name} PROPERTIES FIXTURES_REQUIRED ${arg_FIXTURE})
      endif()
    endforeach()
  endforeach()
endfunction()

# add_unit_tests(PREFIX prefix LABEL label [DISCOVERY_MODE mode] [PROPERTIES ...])
# The GoogleTest unit tests, one CTest test a case, named PREFIX.Suite.Case.
function(add_unit_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PREFIX;LABEL;DISCOVERY_MODE" "PROPERTIES")
  if(NOT arg_DISCOVERY_MODE)
    set(arg_DISCOVERY_MODE POST_BUILD)
  endif()
  include(GoogleTest)
  list(TRANSFORM ROZBITEK_UNIT_TEST_SOURCES PREPEND ${ROZBITEK_TESTS_DIR}/ OUTPUT_VARIABLE sources)
  add_executable(unit_tests ${sources})
  target_link_libraries(unit_tests PRIVATE rozbitek_core rozbitek_warnings GTest::gtest_main)
  math(EXPR timeout "30 * ${ROZBITEK_TIME_FACTOR}")
  math(EXPR discovery_timeout "60 * ${ROZBITEK_TIME_FACTOR}")
  gtest_discover_tests(unit_tests TEST_PREFIX ${arg_PREFIX}. DISCOVERY_TIMEOUT ${discovery_timeout}
                       DISCOVERY_MODE ${arg_DISCOVERY_MODE}
                       PROPERTIES TIMEOUT ${timeout} LABELS ${arg_LABEL} ${arg_PROPERTIES})
endfunction()
set(ROZBITEK_UNIT_TEST_SOURCES console_test.cpp entity_test.cpp language_test.cpp player_test.cpp game_test.cpp)

# add_driver_tests(GROUP DRIVER TIMEOUT seconds [LABEL label] [NEEDS tool...]
#                  [FIXTURE fixture] [OPTIONS option...] ARGS ...)
# Registers GROUP.CASE for every case that the Python DRIVER lists
# (`DRIVER OPTIONS... --list`), run as `DRIVER OPTIONS... CASE ARGS...` and
# labelled LABEL (GROUP if none); so a case is written down in the driver only.
# With FIXTURE, they wait for that fixture to be set up. Without Python the
# group still shows, as one skipped test.
function(add_driver_tests group driver)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT;LABEL;FIXTURE" "NEEDS;OPTIONS;ARGS")
  if(NOT arg_LABEL)
    set(arg_LABEL ${group})
  endif()
  if(NOT tool.python3)
    add_test_needing(${group} LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} NEEDS python3)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${driver})
  execute_process(COMMAND ${Python3_EXECUTABLE} ${driver} ${arg_OPTIONS} --list
                  OUTPUT_VARIABLE cases RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${driver} --list failed")
  endif()
  string(REGEX REPLACE "\n$" "" cases "${cases}")
  string(REPLACE "\n" ";" cases "${cases}")
  foreach(case IN LISTS cases)
    add_test_needing(${group}.${case} LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT}
                     NEEDS python3 ${arg_NEEDS}
                     COMMAND ${Python3_EXECUTABLE} ${driver} ${arg_OPTIONS} ${case} ${arg_ARGS})
    if(arg_FIXTURE)
      set_tests_properties(${group}.${case} PROPERTIES FIXTURES_REQUIRED ${arg_FIXTURE})
    endif()
  endforeach()
endfunction()

# The tools every platform's tests use, found without demanding any: building
# and playing the game needs none.
find_package(Python3 COMPONENTS Interpreter)
set(tool.python3 ${Python3_FOUND})
find_package(GTest QUIET)
# Built for another platform, the unit tests take GoogleTest from Debian's
# sources of it (googletest), built for that platform too.
set(googletest_sources /usr/src/googletest)
if(EXISTS ${googletest_sources}/CMakeLists.txt)
  set(tool.googletest-sources ${googletest_sources})
endif()
if(NOT GTest_FOUND AND CMAKE_CROSSCOMPILING AND NOT EMSCRIPTEN AND tool.googletest-sources)
  set(INSTALL_GTEST OFF CACHE BOOL "")
  add_subdirectory(${googletest_sources} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own warnings (g++ 12 finds a false one in it for arm64) are not the
  # game's to fix, even where warnings are errors.
  target_compile_options(gtest PRIVATE -Wno-error)
  target_compile_options(gtest_main PRIVATE -Wno-error)
  set(GTest_FOUND TRUE)
endif()
set(tool.googletest ${GTest_FOUND})
