# The web build's tests: every transcript through the Node build (`wasm`),
# with the stream cases that make sense under Node, and every transcript
# through the page in headless Chromium, with a session typed key by key
# (`browser`).
set(ROZBITEK_SETUP_PURPOSE web)
find_program(tool.node node)
find_program(tool.chromium chromium)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/playwright-core/package.json)
  set(tool.playwright-core TRUE)
endif()

add_transcript_tests(PREFIX wasm.transcript LABEL wasm TIMEOUT 60 NEEDS node)
add_driver_tests(wasm.streams ${ROZBITEK_TESTS_DIR}/run_stream_case.py TIMEOUT 150 LABEL wasm
                 NEEDS node OPTIONS --platform wasm ARGS --huge-time-limit 60 --memory-limit-mib 0
                 -- ${ROZBITEK_GAME})
add_driver_tests(browser ${ROZBITEK_TESTS_DIR}/run_browser_case.py TIMEOUT 120
                 NEEDS node chromium playwright-core
                 ARGS ${site} ${CMAKE_CURRENT_SOURCE_DIR}/browser_session.mjs ${tool.chromium})
