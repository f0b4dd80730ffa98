# Makes ZIP, holding FILES in a folder named as the zip, the same bytes from
# the same files wherever, whenever and by whomever it is made: the entries in
# the order of their names, every one timed at the source date in UTC, with
# nothing of the file system (owners, access times) beside them. STRIP strips
# the program first.
include(${SOURCE_DIR}/cmake/Changelog.cmake)
source_date_epoch(epoch ${SOURCE_DIR})
cmake_path(GET ZIP STEM LAST_ONLY folder)
cmake_path(GET ZIP PARENT_PATH work)
set(stage ${work}/stage)
file(REMOVE_RECURSE ${stage} ${ZIP})
file(MAKE_DIRECTORY ${stage}/${folder})
foreach(file IN LISTS FILES)
  file(COPY ${file} DESTINATION ${stage}/${folder} NO_SOURCE_PERMISSIONS)
  cmake_path(GET file FILENAME name)
  list(APPEND names ${folder}/${name})
  # Stripping writes the program's header anew, time stamp and all: the
  # source date, not the clock's.
  if(name MATCHES "\\.exe$")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} ${STRIP} ${stage}/${folder}/${name}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
list(SORT names)
execute_process(COMMAND touch --no-dereference --date=@${epoch} ${names} WORKING_DIRECTORY ${stage}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -X -D -9 -q ${ZIP} ${names}
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${stage})
