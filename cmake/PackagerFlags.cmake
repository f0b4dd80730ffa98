# CMake takes CXXFLAGS and LDFLAGS from the environment, but not CPPFLAGS: a
# packager's -D_FORTIFY_SOURCE and the like would never reach the compiler.
# Read before the language is enabled, like CXXFLAGS itself; debhelper already
# puts CPPFLAGS into CXXFLAGS, and twice is once too many.
if(DEFINED ENV{CPPFLAGS})
  string(FIND " $ENV{CXXFLAGS} " " $ENV{CPPFLAGS} " already)
  if(already EQUAL -1)
    string(APPEND CMAKE_CXX_FLAGS_INIT " $ENV{CPPFLAGS}")
  endif()
endif()
