# The protections Debian builds its own games with, for every build that may
# ship. The sanitizer, coverage and fuzz builds go without: they look for
# faults, and these flags only get in their way.
# WebAssembly has none of these: its memory and calls are guarded by the
# engine that runs it.
add_library(rozbitek_hardening INTERFACE)
if(ROZBITEK_SANITIZE OR ROZBITEK_COVERAGE OR ROZBITEK_FUZZ OR EMSCRIPTEN)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# Each is used only where the compiler and the target have it (a flag that
# builds but does not link, such as the stack protector without its library,
# is left out too).
foreach(flags -fstack-protector-strong -fstack-clash-protection -fcf-protection
              "-Wformat -Werror=format-security")
  string(MAKE_C_IDENTIFIER "ROZBITEK_HAVE ${flags}" have)
  check_cxx_compiler_flag("${flags}" ${have})
  if(${have})
    separate_arguments(flags)
    target_compile_options(rozbitek_hardening INTERFACE ${flags})
  endif()
endforeach()

# Fortified functions need optimisation; a packager's own choice, from
# CPPFLAGS, stands.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  target_compile_definitions(rozbitek_hardening INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()

check_cxx_compiler_flag(-fPIE ROZBITEK_HAVE_FPIE)
check_linker_flag(CXX -pie ROZBITEK_HAVE_PIE)
if(ROZBITEK_HAVE_FPIE AND ROZBITEK_HAVE_PIE)
  target_compile_options(rozbitek_hardening INTERFACE -fPIE)
  target_link_options(rozbitek_hardening INTERFACE -pie)
endif()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" ROZBITEK_HAVE_RELRO_NOW)
if(ROZBITEK_HAVE_RELRO_NOW)
  target_link_options(rozbitek_hardening INTERFACE "LINKER:-z,relro,-z,now")
endif()
