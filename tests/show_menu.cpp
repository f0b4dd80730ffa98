// Writes the game's whole menu, with every choice it can offer, for the check
// that holds the docs' lists of choices to it.
#include <utility>

#include "game.h"

int main() {
    Player castaway("Brumo");
    castaway.add_metal(metalForShip);
    const Game game(std::move(castaway));
    game.print_main_menu();
}
