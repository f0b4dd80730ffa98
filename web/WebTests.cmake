# The web build's tests: every transcript through the Node build (`wasm`),
# with the stream cases that make sense under Node, and every transcript
# through the page in headless Chromium, with a session typed key by key
# (`browser`).
find_program(NODE node)
set(ABOUT_NODE "Node.js (Debian: nodejs)")
find_program(CHROMIUM chromium)
set(ABOUT_CHROMIUM "Chromium (Debian: chromium)")
set(HAVE_PLAYWRIGHT FALSE)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/playwright-core/package.json)
  set(HAVE_PLAYWRIGHT TRUE)
endif()
set(ABOUT_HAVE_PLAYWRIGHT "playwright-core (scripts/install-deps web)")

add_transcript_tests(PREFIX wasm.transcript LABEL wasm TIMEOUT 60 NEEDS NODE)
add_driver_tests(wasm.streams ${ROZBITEK_TESTS_DIR}/run_stream_case.py TIMEOUT 150 LABEL wasm
                 NEEDS NODE OPTIONS --platform wasm ARGS --huge-time-limit 60 --memory-limit-mib 0
                 -- ${ROZBITEK_GAME})
add_driver_tests(browser ${ROZBITEK_TESTS_DIR}/run_browser_case.py TIMEOUT 120
                 NEEDS NODE CHROMIUM HAVE_PLAYWRIGHT
                 ARGS ${site} ${CMAKE_CURRENT_SOURCE_DIR}/browser_session.mjs ${CHROMIUM})
