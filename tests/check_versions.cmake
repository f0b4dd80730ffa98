# The version is written once, in the changelog's latest entry. NEWS, prose,
# must have an item for it, and the manual page (PAGE, as the build filled its
# heading in) must name it.
include(${SOURCE}/cmake/Changelog.cmake)
changelog_version(version ${SOURCE})
function(expect_version file pattern)
  file(STRINGS ${file} lines REGEX "${pattern}")
  list(GET lines 0 first)
  if(NOT first MATCHES "${pattern}" OR NOT CMAKE_MATCH_1 STREQUAL version)
    message(SEND_ERROR "${file} names version `${CMAKE_MATCH_1}` (in `${first}`), not ${version}")
  endif()
endfunction()
expect_version(${PAGE} "^\\.TH .*\"rozbitek ([^\"]+)\"")
expect_version(${SOURCE}/NEWS "^rozbitek (.+)$")
