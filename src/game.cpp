#include "game.h"

#include <utility>

#include "console.h"
#include "language.h"

using language::text;

// The player begins as the default castaway and is replaced at once by the
// named one, so the move assignment of Player is what carries a player over.
Game::Game(std::string playerName) {
    // cppcheck-suppress useInitializationList
    player = Player(std::move(playerName));
    console::write_line({player.get_name(), "\n"});
}

Game::Game(Player readyPlayer) : player(std::move(readyPlayer)) {
    console::write_line({player.get_name(), "\n"});
}

void Game::print_introduction() const {
    console::write_rule();
    console::write_line(text("Rozbiles sie na ksiezycu!\n"));
    console::write_line(
        text("Twoim zadaniem jest przetrwanie i zdobycie wystarczajaco duzo surowcow by zbudowac "
             "statek do domu\n"));
    console::write_line(text("Uwazaj na zapasy swojego tlenu, bez niego nie mozesz dalej grac\n"));
    // TRANSLATORS: {0} is the castaway's name, Brumo, filled in by the game.
    // xgettext:python-brace-format
    console::write_line(text("Powodzenia{0}!\n"), {player.get_name()});
    console::write_line("\n");
}

bool Game::can_build_ship() const { return player.get_metal() >= metalForShip; }

void Game::print_main_menu() const {
    // TRANSLATORS: the menu's heading; the game draws a rule line under it.
    console::write_line(text("Co chcesz zrobic?\n"));
    console::write_rule();
    // TRANSLATORS: each choice of the menu keeps its number in brackets, first
    // on its line: the player types that number.
    console::write_line(text("[1] Sprawdz swoj stan\n"));
    console::write_line(text("[2] Odpocznij\n"));
    console::write_line(text("[3] Szukaj zasobow\n"));
    if (can_build_ship()) {
        console::write_line(text("[4] Zbuduj statek\n"));
    }
    console::write_line(text("[0] Wyjdz z gry\n"));
}

void Game::start_game() {
    print_introduction();
    bool gameRunning = true;
    while (gameRunning) {
        print_main_menu();
        // TRANSLATORS: the prompt, with no line end: the player's reply and the
        // game's answer follow on the same line. Keep its last blank.
        console::write_prompt(text("Wpisz numer: "));
        gameRunning = play_turn(console::read_choice());
    }
}

bool Game::play_turn(std::int32_t playerChoice) {
    switch (playerChoice) {
    case 0:
        console::write_line(text("Do zobaczenia!\n"));
        return false;
    case 1:
        player.display_player_info();
        return true;
    case 2:
        player.rest();
        return true;
    case 3:
        if (player.get_health() <= 0) {
            console::write_line(text("Gracz przegrywa!\n"));
            console::write_line(text("Koniec gry! Sproboj ponownie!\n"));
            return false;
        }
        return true;
    case 4:
        if (can_build_ship()) {
            console::write_line(text("gracz wygrywa\n"));
            console::write_line(text("Pomyslnie zbudowales statek i wydostales sie z ksiezyca!\n"));
            console::write_line(text("Dzieki za gre!\n"));
            return false;
        }
        // TRANSLATORS: the game mocks a player who tries to build the ship
        // without the metal for it.
        console::write_line(
            text("Ha, Ha bardzo smieszne zbierz wystarczjaca ilosc metalu i zbuduj statek\n"));
        return true;
    default:
        return true;
    }
}
