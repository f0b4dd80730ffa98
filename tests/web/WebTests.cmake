# The web build's tests: every transcript through the Node build (`wasm`),
# with the stream cases that make sense under Node; the page's modules under
# Node (`page`); the site's size and its server (`site`);
# and every transcript through the page, with the sessions a person plays, in
# headless Chromium and in Firefox (`browser`).
set(ROZBITEK_SETUP_PURPOSE test-web)
find_program(tool.node node)
find_program(tool.chromium chromium)
find_program(tool.firefox-esr firefox-esr)
foreach(package puppeteer-core axe-core fast-check)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/node_modules/${package}/package.json)
    set(tool.${package} TRUE)
  endif()
endforeach()
if(EXISTS ${PROJECT_SOURCE_DIR}/bench/web/node_modules/lighthouse/package.json)
  set(tool.lighthouse TRUE)
endif()

add_transcript_tests(PREFIX wasm.transcript LABEL wasm TIMEOUT 60 NEEDS node)
add_driver_tests(wasm.language ${ROZBITEK_TESTS_DIR}/run_language_case.py TIMEOUT 150 LABEL wasm NEEDS node
                 ARGS ${ROZBITEK_GAME})
add_driver_tests(wasm.streams ${ROZBITEK_TESTS_DIR}/run_stream_case.py TIMEOUT 150 LABEL wasm
                 NEEDS node OPTIONS --platform wasm ARGS --huge-time-limit 60 --memory-limit-mib 0
                 -- ${ROZBITEK_GAME})

# The page's logic that needs no browser: the record, the kept game, the lines.
add_test_needing(page.modules LABELS page TIMEOUT 60 NEEDS node
                 COMMAND ${tool.node} --test ${CMAKE_CURRENT_LIST_DIR}/page_modules_test.mjs)

# A page that a phone on a slow network can open: the whole site under 1 MiB.
add_test_needing(site.under_one_mib LABELS site TIMEOUT 30
                 COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DLIMIT=1048576
                         -P ${CMAKE_CURRENT_LIST_DIR}/check_site_size.cmake)

# The game's opening in the page, the game's own.
add_test_needing(site.opening_in_page LABELS site TIMEOUT 30 NEEDS python3
                 COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_opening.py ${site})

# The server `make play-web` runs: bad requests, idle connections, a host's headers.
add_driver_tests(site ${ROZBITEK_TESTS_DIR}/run_server_case.py TIMEOUT 60 LABEL site ARGS ${site})

# The page played by play_page.py as a game command like any other, one
# transcript in each language (transcripts.test.mjs pipes them all in one
# browser, which starts far quicker than a browser for each); and the
# sessions a person plays, listened to as a screen reader listens.
set(session ${CMAKE_CURRENT_LIST_DIR}/browser_session.mjs)
# Every Firefox of a run starts from a copy of one profile, made first
# (browser.mjs says why).
set(firefox_profile ${CMAKE_BINARY_DIR}/firefox-profile)
add_test_needing(browser.firefox.profile LABELS browser TIMEOUT 120 NEEDS node firefox-esr puppeteer-core
                 COMMAND ${tool.node} ${CMAKE_CURRENT_LIST_DIR}/firefox_profile.mjs ${firefox_profile}
                         ${tool.firefox-esr})
set_tests_properties(browser.firefox.profile PROPERTIES FIXTURES_SETUP firefox_profile)
file(GLOB page_test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.test.mjs)
foreach(browser chromium firefox-esr)
  string(REGEX REPLACE "-esr$" "" engine ${browser})
  add_transcript_tests(PREFIX browser.${engine}.played_as_a_program LABEL browser TIMEOUT 200
                       NEEDS node ${browser} puppeteer-core OPTIONS --time-limit 120 NAMES status_report
                       GAME ${Python3_EXECUTABLE} ${ROZBITEK_TESTS_DIR}/play_page.py ${site} ${session} ${engine}
                            ${tool.${browser}})
  # Each file of the page's tests, CONCERN.test.mjs, is browser.ENGINE.CONCERN:
  # its tests run by node's own runner, one browser for the file (and in
  # Firefox one more for each set of launch-time settings it needs).
  foreach(file IN LISTS page_test_files)
    get_filename_component(concern ${file} NAME_WE)
    add_test_needing(browser.${engine}.${concern} LABELS browser TIMEOUT 900
                     NEEDS node ${browser} puppeteer-core axe-core fast-check
                     COMMAND ${tool.node} --test ${file})
    set_property(TEST browser.${engine}.${concern} APPEND PROPERTY ENVIRONMENT ROZBITEK_SITE=${site}
                 ROZBITEK_BROWSER=${engine} ROZBITEK_BROWSER_EXECUTABLE=${tool.${browser}}
                 ROZBITEK_PYTHON=${Python3_EXECUTABLE})
  endforeach()
  add_driver_tests(browser.${engine} ${ROZBITEK_TESTS_DIR}/run_browser_case.py TIMEOUT 200 LABEL browser
                   NEEDS node ${browser} puppeteer-core axe-core fast-check
                   ARGS ${site} ${session} ${engine} ${tool.${browser}})
  # The random day with a fixed seed is in every run, as is every transcript
  # piped and reloaded after each reply, all long; a long day with a fresh
  # seed is `make fuzz-web`'s, for hours if need be.
  math(EXPR day_timeout "900 * ${ROZBITEK_TIME_FACTOR}")
  math(EXPR long_day_timeout "24 * 3600 * ${ROZBITEK_TIME_FACTOR}")
  # Started first, so that a run without CTest's record of earlier times (a
  # fresh clone, CI) does not end on them alone.
  set(long_cases browser.${engine}.random_day browser.${engine}.transcripts browser.${engine}.kept)
  set_tests_properties(${long_cases} PROPERTIES TIMEOUT ${day_timeout} COST 300)
  # Every recorded day in one session, a few seconds each here.
  math(EXPR recorded_days_timeout "3600 * ${ROZBITEK_TIME_FACTOR}")
  set_tests_properties(browser.${engine}.recorded_days PROPERTIES TIMEOUT ${recorded_days_timeout} COST 300)
  # What takes minutes rather than seconds stays out of `make test-web-quick`,
  # the loop of a page change.
  set_property(TEST ${long_cases} browser.${engine}.recorded_days APPEND PROPERTY LABELS long)
  set_tests_properties(browser.${engine}.random_day_long PROPERTIES LABELS fuzz-web TIMEOUT ${long_day_timeout})
endforeach()
get_property(firefox_tests DIRECTORY PROPERTY TESTS)
list(FILTER firefox_tests INCLUDE REGEX "^browser\\.firefox\\.")
list(REMOVE_ITEM firefox_tests browser.firefox.profile)
set_property(TEST ${firefox_tests} APPEND PROPERTY FIXTURES_REQUIRED firefox_profile)
set_property(TEST ${firefox_tests} APPEND PROPERTY ENVIRONMENT ROZBITEK_FIREFOX_PROFILE=${firefox_profile})

# How fast the page opens on a phone on a slow network: a benchmark, with its
# own test preset (bench-web), kept out of the web tests.
set(ROZBITEK_SETUP_PURPOSE bench-web)
add_test_needing(bench_web.slow_phone LABELS bench-web TIMEOUT 1800 NEEDS python3 node chromium lighthouse
                 COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/bench/web/run_bench_web.py ${site}
                         ${tool.chromium})
set_tests_properties(bench_web.slow_phone PROPERTIES RUN_SERIAL TRUE)
