# The Python that the build's tools and the tests run: the interpreter itself,
# not a launcher in front of it. A version manager's shim (pyenv's) starts a
# shell and a dozen programs before Python on every run, and each of the
# hundreds of tests starts Python once: on two busy cores the transcripts
# took twice as long through it. Python3_EXECUTABLE, when given, is taken as
# it is.
if(NOT DEFINED CACHE{Python3_EXECUTABLE})
  find_program(ROZBITEK_PYTHON3_LAUNCHER NAMES python3)
  mark_as_advanced(ROZBITEK_PYTHON3_LAUNCHER)
  if(ROZBITEK_PYTHON3_LAUNCHER)
    execute_process(COMMAND ${ROZBITEK_PYTHON3_LAUNCHER} -c "import sys; print(sys.executable)"
                    OUTPUT_VARIABLE interpreter OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND IS_ABSOLUTE "${interpreter}" AND EXISTS "${interpreter}")
      set(Python3_EXECUTABLE "${interpreter}" CACHE FILEPATH "The Python interpreter of the tools and the tests")
    endif()
  endif()
endif()
