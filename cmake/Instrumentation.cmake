# The builds that look for faults rather than ship: sanitizers, coverage
# counters and libFuzzer's instrumentation, on an interface target that the
# game's classes pass on to everything built from them.
add_library(rozbitek_instrumentation INTERFACE)
if(ROZBITEK_SANITIZE)
  target_compile_options(rozbitek_instrumentation INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(rozbitek_instrumentation INTERFACE -fsanitize=address,undefined)
endif()
if(ROZBITEK_COVERAGE)
  target_compile_options(rozbitek_instrumentation INTERFACE --coverage -O0)
  target_link_options(rozbitek_instrumentation INTERFACE --coverage)
endif()
if(ROZBITEK_FUZZ)
  # The fuzz target itself links libFuzzer's main (tests/fuzz).
  target_compile_options(rozbitek_instrumentation INTERFACE
                         -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  target_link_options(rozbitek_instrumentation INTERFACE -fsanitize=address,undefined)
endif()
