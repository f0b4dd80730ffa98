# Stands in for a test whose tool is missing: CTest shows it as skipped, with
# the reason. Under CI every tool must be there, so there it fails instead.
if("$ENV{CI}" STREQUAL "true")
  message(FATAL_ERROR "${REASON}: CI skips no test")
endif()
message("SKIPPED: ${REASON}")
