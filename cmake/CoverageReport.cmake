# What the coverage build does around its tests: `coverage_reset` clears the
# counters that building left (listing the unit tests runs them), and
# `coverage_report` reports the lines and branches of src/ the tests ran,
# failing below full line coverage (gcovr).
add_custom_target(coverage_reset COMMAND find ${PROJECT_BINARY_DIR} -name *.gcda -delete VERBATIM)
add_custom_target(coverage_report
                  COMMAND gcovr --root ${PROJECT_SOURCE_DIR} --filter src/ --object-directory ${PROJECT_BINARY_DIR}
                          --exclude-throw-branches --exclude-unreachable-branches --txt --print-summary
                          --fail-under-line 100
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} VERBATIM)
