#include "game.h"

#include <utility>

#include "console.h"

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
    console::write_line("Rozbiles sie na ksiezycu!\n");
    console::write_line(
        "Twoim zadaniem jest przetrwanie i zdobycie wystarczajaco duzo surowcow by zbudowac "
        "statek do domu\n");
    console::write_line("Uwazaj na zapasy swojego tlenu, bez niego nie mozesz dalej grac\n");
    console::write_line({"Powodzenia", player.get_name(), "!\n"});
    console::write_line("\n");
}

bool Game::can_build_ship() const { return player.get_metal() >= metalForShip; }

void Game::print_main_menu() const {
    console::write_line("Co chcesz zrobic?\n");
    console::write_rule();
    console::write_line("[1] Sprawdz swoj stan\n");
    console::write_line("[2] Odpocznij\n");
    console::write_line("[3] Szukaj zasobow\n");
    if (can_build_ship()) {
        console::write_line("[4] Zbuduj statek\n");
    }
    console::write_line("[0] Wyjdz z gry\n");
}

void Game::start_game() {
    print_introduction();
    bool gameRunning = true;
    while (gameRunning) {
        print_main_menu();
        console::write_prompt("Wpisz numer: ");
        gameRunning = play_turn(console::read_choice());
    }
}

bool Game::play_turn(std::int32_t playerChoice) {
    switch (playerChoice) {
    case 0:
        console::write_line("Do zobaczenia!\n");
        return false;
    case 1:
        player.display_player_info();
        return true;
    case 2:
        player.rest();
        return true;
    case 3:
        if (player.get_health() <= 0) {
            console::write_line("Gracz przegrywa!\n");
            console::write_line("Koniec gry! Sproboj ponownie!\n");
            return false;
        }
        return true;
    case 4:
        if (can_build_ship()) {
            console::write_line("gracz wygrywa\n");
            console::write_line("Pomyslnie zbudowales statek i wydostales sie z ksiezyca!\n");
            console::write_line("Dzieki za gre!\n");
            return false;
        }
        console::write_line(
            "Ha, Ha bardzo smieszne zbierz wystarczjaca ilosc metalu i zbuduj statek\n");
        return true;
    default:
        return true;
    }
}
