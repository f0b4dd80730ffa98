# The protections Debian builds its own games with, for every build that may
# ship. The sanitizer, coverage and fuzz builds go without: they look for
# faults, and these flags only get in their way. WebAssembly has none of
# these: its memory and calls are guarded by the engine that runs it. A
# package build takes its distribution's flags alone (dpkg-buildflags, with
# every hardening feature on), as its packager chooses them: `noopt` too.
add_library(rozbitek_hardening INTERFACE)
if(ROZBITEK_SANITIZE OR ROZBITEK_COVERAGE OR ROZBITEK_FUZZ OR EMSCRIPTEN OR ROZBITEK_PACKAGE_BUILD)
  return()
endif()

include(CheckCXXSourceCompiles)

# A program the protections have work to do in: a local buffer, filled by a
# copy whose size is known only when it runs. A flag is used only where such
# a program builds and links with it, on this compiler and this target (the
# stack protector needs a library of its own on Windows, which the flag then
# brings in when it links too).
set(probe "#include <cstring>
int main(int argc, char** argv) {
    char buffer[32];
    std::strcpy(buffer, argc > 3 ? argv[0] : \"Brumo\");
    return static_cast<int>(std::strlen(buffer));
}")
set(optimised $<NOT:$<CONFIG:Debug>>)

function(add_hardening name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMPILE;LINK;DEFINITIONS")
  set(CMAKE_REQUIRED_FLAGS "-O2 ${hardening_so_far}")
  list(JOIN arg_COMPILE " " compile)
  string(APPEND CMAKE_REQUIRED_FLAGS " ${compile}")
  set(CMAKE_REQUIRED_DEFINITIONS ${arg_DEFINITIONS})
  set(CMAKE_REQUIRED_LINK_OPTIONS ${hardening_links_so_far} ${arg_LINK})
  check_cxx_source_compiles("${probe}" ROZBITEK_HAVE_${name})
  if(ROZBITEK_HAVE_${name})
    target_compile_options(rozbitek_hardening INTERFACE ${arg_COMPILE})
    target_link_options(rozbitek_hardening INTERFACE ${arg_LINK})
    list(TRANSFORM arg_DEFINITIONS REPLACE "^-D" "")
    target_compile_definitions(rozbitek_hardening INTERFACE $<${optimised}:${arg_DEFINITIONS}>)
    set(hardening_so_far "${hardening_so_far} ${compile}" PARENT_SCOPE)
    set(hardening_links_so_far ${hardening_links_so_far} ${arg_LINK} PARENT_SCOPE)
  endif()
endfunction()

add_hardening(STACK_PROTECTOR COMPILE -fstack-protector-strong LINK -fstack-protector-strong)
add_hardening(STACK_CLASH COMPILE -fstack-clash-protection)
add_hardening(CONTROL_FLOW COMPILE -fcf-protection)
add_hardening(FORMAT COMPILE -Wformat -Werror=format-security)
# Fortified functions need optimisation; a packager's own choice, from
# CPPFLAGS, stands.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_hardening(FORTIFY DEFINITIONS -D_FORTIFY_SOURCE=2)
endif()
add_hardening(PIE COMPILE -fPIE LINK -pie)
add_hardening(RELRO_NOW LINK "LINKER:-z,relro,-z,now")
