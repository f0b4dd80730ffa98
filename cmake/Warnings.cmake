# The warnings every target of the game is built with; CI adds -Werror.
add_library(rozbitek_warnings INTERFACE)
target_compile_options(rozbitek_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
