# Settings of the build that makes the Debian package: the C++ runtime is
# Debian's shared one rather than a copy inside the game, and no tests are
# built. Used as `cmake -C cmake/DebianPackage.cmake`.
set(ROZBITEK_STATIC_LIBSTDCXX OFF CACHE BOOL "")
set(BUILD_TESTING OFF CACHE BOOL "")
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
