# changelog_date(VARIABLE SOURCE_DIR FORMAT): the date of the changelog's
# latest entry, as `date +FORMAT` writes it.
function(changelog_date variable source_dir format)
  file(STRINGS ${source_dir}/debian/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
  execute_process(COMMAND date --utc --date=${date} +${format} OUTPUT_VARIABLE formatted
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} ${formatted} PARENT_SCOPE)
endfunction()

# source_date_epoch(VARIABLE SOURCE_DIR): the time that artifacts give their
# files, so that the same source always gives the same bytes: SOURCE_DATE_EPOCH
# if the environment sets it, else the date of the changelog's latest entry,
# as dpkg takes it for a package.
function(source_date_epoch variable source_dir)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    changelog_date(epoch ${source_dir} %s)
  endif()
  set(${variable} ${epoch} PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DSOURCE_DIR=DIR -P SourceDate.cmake), it prints that
# time, for the scripts that build without CMake.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  source_date_epoch(epoch ${SOURCE_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${epoch})
endif()
