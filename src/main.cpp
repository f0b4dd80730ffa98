#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <span>

#include "console.h"
#include "game.h"
#include "language.h"

// A command line the game cannot follow, as getopt's programs say it.
constexpr int usageError = 2;

int main(int argc, char* argv[]) {
    const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    if (const auto unknown =
            language::choose(arguments.subspan(std::min<std::size_t>(1, arguments.size())))) {
        console::report(language::refusal(*unknown));
        return usageError;
    }
    Game gra("Brumo");
    gra.start_game();
    // A game whose texts were lost, or whose replies could not be read, did
    // not end well, and the player is told why.
    if (console::failed()) {
        console::report_failure();
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
