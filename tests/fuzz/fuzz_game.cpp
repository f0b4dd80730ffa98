// Plays whatever bytes it is given as the player's replies and checks what
// must hold for any input: the game ends, greets first, writes only the forms
// a turn can take, and ends with the farewell, the only ending in play.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "game.h"
#include "game_texts.h"
#include "string_console.h"

namespace {

bool take(std::string_view& rest, std::string_view expected) {
    if (!rest.starts_with(expected)) {
        return false;
    }
    rest.remove_prefix(expected.size());
    return true;
}

void require(bool condition, const char* broken, std::string_view rest) {
    if (!condition) {
        std::cerr << "broken: " << broken << "\nat: " << rest.substr(0, 200) << '\n';
        std::abort();
    }
}

// Walks the output turn by turn, keeping count of rests so that every report
// must show the oxygen that is really left.
void check_output(std::string_view rest) {
    require(take(rest, texts::opening), "the name line and the introduction come first", rest);
    std::int64_t oxygen = 100;
    while (true) {
        require(take(rest, texts::plainTurn), "each turn starts with the menu and the prompt",
                rest);
        if (rest == texts::farewell) {
            return;
        }
        // Searching and unknown numbers write nothing; every other answer is
        // one of these, whole.
        if (take(rest, texts::restMessage)) {
            oxygen -= 2;
        } else if (rest.starts_with(texts::reportHeading)) {
            require(take(rest, texts::report(10, oxygen)),
                    "the report shows full health and the oxygen really left", rest);
        } else {
            for (const std::string& answer : texts::answersChangingNothing) {
                if (take(rest, answer)) {
                    break;
                }
            }
        }
        require(!rest.empty(), "the game ends with the farewell", rest);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string screen;
    {
        const StringConsole strings(std::string(reinterpret_cast<const char*>(data), size));
        Game gra("Brumo");
        gra.start_game();
        screen = strings.written();
    }
    check_output(screen);
    return 0;
}
