# source_date_epoch(VARIABLE SOURCE_DIR): the time that artifacts give their
# files, so that the same commit always gives the same bytes:
# SOURCE_DATE_EPOCH if the environment sets it, else the last commit's time,
# else (an unpacked source package) the date of the changelog's latest entry.
function(source_date_epoch variable source_dir)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    execute_process(COMMAND git -C ${source_dir} log -1 --format=%ct OUTPUT_VARIABLE epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      set(epoch "")
    endif()
  endif()
  if(epoch STREQUAL "")
    file(STRINGS ${source_dir}/debian/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
    execute_process(COMMAND date --date=${date} +%s OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(${variable} ${epoch} PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DSOURCE_DIR=DIR -P SourceDate.cmake), it prints that
# time, for the scripts that build without CMake.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  source_date_epoch(epoch ${SOURCE_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${epoch})
endif()
