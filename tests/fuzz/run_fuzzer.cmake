# Runs libFuzzer over the game for FUZZ_SECONDS (from the environment; 60 if
# unset), starting from CORPUS. A crash, a hang or a broken rule stops it,
# leaves the input in ARTIFACTS and fails.
set(seconds 60)
if(DEFINED ENV{FUZZ_SECONDS})
  set(seconds $ENV{FUZZ_SECONDS})
endif()
execute_process(COMMAND ${FUZZER} ${CORPUS} -max_total_time=${seconds} -timeout=5 -rss_limit_mb=1024
                        -print_final_stats=1 -artifact_prefix=${ARTIFACTS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit status ${status}); its input is in ${ARTIFACTS}")
endif()
