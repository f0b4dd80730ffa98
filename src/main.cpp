#include <cstdlib>

#include "console.h"
#include "game.h"

int main() {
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
