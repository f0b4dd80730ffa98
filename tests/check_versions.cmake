# The version is set once, in the top CMakeLists.txt; what names it by hand
# must name that one: the manual page's heading, the first entry of NEWS and
# the first entry of the package's changelog.
function(expect_version file pattern)
  file(STRINGS ${SOURCE}/${file} lines REGEX "${pattern}")
  list(GET lines 0 first)
  if(NOT first MATCHES "${pattern}" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(SEND_ERROR "${file} names version `${CMAKE_MATCH_1}` (in `${first}`), not ${VERSION}")
  endif()
endfunction()
expect_version(rozbitek.6 "^\\.TH .*\"rozbitek ([^\"]+)\"")
expect_version(NEWS "^rozbitek (.+)$")
expect_version(debian/changelog "^rozbitek \\(([^)]+)\\)")
