# The linters: clang-tidy over the game's sources and its tests' as this build
# compiles them (its compile_commands.json), and cppcheck over the game's
# sources. Each is a test of its own, so that both report whatever the other
# finds. A new source is linted at the next build, which reconfigures. The
# catalogue of the game's texts is written first, as the sources include it.
set(ROZBITEK_SETUP_PURPOSE checks)
find_program(tool.clang-tidy clang-tidy)
find_program(tool.cppcheck cppcheck)
file(GLOB lint_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp ${ROZBITEK_TESTS_DIR}/*.cpp
     ${ROZBITEK_TESTS_DIR}/fuzz/*.cpp)
add_test_needing(lint.clang_tidy LABELS lint TIMEOUT 900 NEEDS clang-tidy
                 COMMAND ${tool.clang-tidy} -p ${PROJECT_BINARY_DIR} --quiet --warnings-as-errors=*
                         ${lint_sources})
add_test_needing(lint.cppcheck LABELS lint TIMEOUT 600 NEEDS cppcheck
                 COMMAND ${tool.cppcheck} --enable=warning,style,performance,portability --std=c++20
                         --language=c++ --error-exitcode=1 --inline-suppr --quiet
                         --suppress=missingIncludeSystem -I ${PROJECT_SOURCE_DIR}/src -I ${PROJECT_BINARY_DIR}/catalogue
                         # Debian 13's cppcheck tells, as a failure, that it looked at
                         # branches at its usual depth; Debian 12's knows no deeper one.
                         --suppress=normalCheckLevelMaxBranches
                         ${PROJECT_SOURCE_DIR}/src)
