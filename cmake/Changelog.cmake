# What the changelog's latest entry (debian/changelog) says, the one place
# where a release is written down: its version, and its date.

# changelog_version(VARIABLE SOURCE_DIR): the version of the latest entry.
function(changelog_version variable source_dir)
  file(STRINGS ${source_dir}/debian/changelog latest LIMIT_COUNT 1)
  if(NOT latest MATCHES "^rozbitek \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
    message(FATAL_ERROR "debian/changelog does not begin with `rozbitek (X.Y.Z)`: ${latest}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# changelog_date(VARIABLE SOURCE_DIR FORMAT): the date of the latest entry, as
# `date +FORMAT` writes it.
function(changelog_date variable source_dir format)
  file(STRINGS ${source_dir}/debian/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
  execute_process(COMMAND date --utc --date=${date} +${format} OUTPUT_VARIABLE formatted
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} ${formatted} PARENT_SCOPE)
endfunction()

# source_date_epoch(VARIABLE SOURCE_DIR): the time that artifacts give their
# files, so that the same source always gives the same bytes: SOURCE_DATE_EPOCH
# if the environment sets it, else the date of the latest entry, as dpkg takes
# it for a package.
function(source_date_epoch variable source_dir)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    changelog_date(epoch ${source_dir} %s)
  endif()
  set(${variable} ${epoch} PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DSOURCE_DIR=DIR -P Changelog.cmake), it prints the
# source date, for the scripts that build without CMake.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  source_date_epoch(epoch ${SOURCE_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${epoch})
endif()
