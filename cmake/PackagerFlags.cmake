# CMake takes CXXFLAGS and LDFLAGS from the environment, but not CPPFLAGS: a
# packager's -D_FORTIFY_SOURCE and the like would never reach the compiler.
# Read before the language is enabled, like CXXFLAGS itself.
if(DEFINED ENV{CPPFLAGS})
  string(APPEND CMAKE_CXX_FLAGS_INIT " $ENV{CPPFLAGS}")
endif()
