# The Windows build's tests, all labelled `wine`: the unit tests, every
# transcript (Windows' console writes "\r\n" for each "\n"; nothing else may
# differ), the stream cases that make sense on Windows, what the program
# imports and what the zip holds. One wineserver serves them all: wine processes that each start
# and stop their own now and then lose the connection to it.
set(ROZBITEK_SETUP_PURPOSE windows)
find_program(tool.wine wine)
find_program(tool.wineserver wineserver PATHS /usr/lib/wine)
find_program(tool.objdump x86_64-w64-mingw32-objdump)

# The server starts once any server of the prefix (such as the one that
# listed the unit tests) has gone. Its first program boots the prefix and
# waits for that; a second boot (wineboot --init) would start the services
# again while the first tests start. So the game itself is that first
# program, and it must end well. Wine's services keep what
# they inherit open, so they get a file, never CTest's output pipe, and the
# file is shown only when the start fails.
set(wine_prefix ${CMAKE_BINARY_DIR}/wine)
set(wine_environment WINEPREFIX=${wine_prefix} WINEDEBUG=-all)
set(wine_start_log ${CMAKE_CURRENT_BINARY_DIR}/wine_start.log)
add_test_needing(wine.server_start LABELS wine TIMEOUT 120 NEEDS wine wineserver
                 COMMAND env ${wine_environment} sh -c
                         "rm -f ${wine_start_log} && mkdir -p ${wine_prefix} && ${tool.wineserver} -w && ${tool.wineserver} -p </dev/null >/dev/null 2>&1 && ${tool.wine} $<TARGET_FILE:rozbitek> </dev/null >${wine_start_log} 2>&1 || { cat ${wine_start_log}; exit 1; }")
add_test_needing(wine.server_stop LABELS wine TIMEOUT 60 NEEDS wineserver
                 COMMAND env ${wine_environment} ${tool.wineserver} -k)
set_tests_properties(wine.server_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.server_stop PROPERTIES FIXTURES_CLEANUP wine)

# The unit tests, with GoogleTest built for Windows from Debian's own sources of it.
if(tool.googletest AND tool.wine)
  add_unit_tests(PREFIX wine.unit LABEL wine DISCOVERY_MODE PRE_TEST
                 PROPERTIES FIXTURES_REQUIRED wine)
  target_link_options(unit_tests PRIVATE -static)
else()
  add_test_needing(wine.unit LABELS wine TIMEOUT 10 NEEDS googletest-sources wine)
endif()

add_transcript_tests(PREFIX wine.transcript LABEL wine TIMEOUT 60 NEEDS wine OPTIONS --crlf)
add_driver_tests(wine.language ${ROZBITEK_TESTS_DIR}/run_language_case.py TIMEOUT 300 LABEL wine NEEDS wine
                 OPTIONS --crlf ARGS ${ROZBITEK_GAME})
add_driver_tests(wine.streams ${ROZBITEK_TESTS_DIR}/run_stream_case.py TIMEOUT 150 LABEL wine
                 NEEDS wine OPTIONS --platform wine
                 ARGS --time-limit 30 --huge-time-limit 60 --memory-limit-mib 0 -- ${ROZBITEK_GAME})
add_test_needing(wine.imports_only_windows LABELS wine TIMEOUT 30 NEEDS objdump
                 COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${tool.objdump} -DPROGRAM=$<TARGET_FILE:rozbitek>
                         -P ${CMAKE_CURRENT_SOURCE_DIR}/check_imports.cmake)

# The zip that ships, as the build made it.
add_test_needing(wine.zip LABELS wine TIMEOUT 120
                 COMMAND ${CMAKE_COMMAND} -DZIP=${ROZBITEK_WINDOWS_ZIP} -P ${CMAKE_CURRENT_SOURCE_DIR}/check_zip.cmake)

# A double-click through Zagraj.cmd or "Play in English.cmd" waits for a key;
# the game alone never does.
set(launcher_folder ${CMAKE_CURRENT_BINARY_DIR}/launcher)
add_custom_target(launcher_folder ALL
                  COMMAND ${CMAKE_COMMAND} -E make_directory ${launcher_folder}
                  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:rozbitek> ${CMAKE_CURRENT_BINARY_DIR}/Zagraj.cmd
                          "${CMAKE_CURRENT_BINARY_DIR}/Play in English.cmd" ${launcher_folder}
                  DEPENDS rozbitek VERBATIM)
add_driver_tests(wine.launcher ${CMAKE_CURRENT_SOURCE_DIR}/run_launcher_case.py TIMEOUT 120 LABEL wine
                 NEEDS wine ARGS ${launcher_folder} ${CMAKE_CROSSCOMPILING_EMULATOR})

get_property(wine_tests DIRECTORY PROPERTY TESTS)
list(REMOVE_ITEM wine_tests wine.server_start wine.server_stop)
set_tests_properties(${wine_tests} PROPERTIES FIXTURES_REQUIRED wine)
