#include "language.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console.h"
#include "game.h"
#include "game_texts.h"
#include "named_case.h"
#include "string_console.h"
#include "with_string_console.h"

namespace {

// Every test leaves the game speaking Polish, its own.
class InLanguage : public WithStringConsole {
protected:
    void TearDown() override { language::use("pl"); }
};

struct Arguments {
    const char* name;
    std::vector<const char*> given;
    // The language spoken after, and what was refused, if anything.
    std::string_view spoken;
    std::optional<std::string_view> refused;
};

void PrintTo(const Arguments& row, std::ostream* out) { *out << row.name; }

class LanguageOption : public ::testing::TestWithParam<Arguments> {
protected:
    void TearDown() override { language::use("pl"); }
};

TEST_P(LanguageOption, ChoosesAsTheCommandLineAsks) {
    // Whatever was spoken before, the command line decides.
    language::use("en");
    EXPECT_EQ(language::choose(GetParam().given), GetParam().refused);
    EXPECT_EQ(language::speaking(), GetParam().spoken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageOption,
    ::testing::Values(Arguments{"Nothing", {}, "pl", std::nullopt},
                      Arguments{"WithItsValue", {"--lang=en"}, "en", std::nullopt},
                      Arguments{"ValueAfter", {"--lang", "en"}, "en", std::nullopt},
                      Arguments{"PolishAskedFor", {"--lang=pl"}, "pl", std::nullopt},
                      Arguments{"LastCounts", {"--lang=en", "--lang=pl"}, "pl", std::nullopt},
                      Arguments{"OthersLeftAlone", {"x", "--lang=en", "-v"}, "en", std::nullopt},
                      Arguments{"NotAfterTheEndOfOptions", {"--", "--lang=en"}, "pl", std::nullopt},
                      Arguments{"NotALikeName", {"--language=en", "--langen"}, "pl", std::nullopt},
                      Arguments{"Unknown", {"--lang=xx"}, "pl", "xx"},
                      Arguments{"UnknownLast", {"--lang=en", "--lang=EN"}, "pl", "EN"},
                      Arguments{"Empty", {"--lang="}, "pl", ""},
                      Arguments{"NoValue", {"--lang"}, "pl", ""}),
    CaseName());

TEST(LanguageRefusal, NamesWhatWasAskedAndWhatThereIs) {
    EXPECT_EQ(language::refusal("xx"), "no language \"xx\" for --lang: choose one of pl, en");
    EXPECT_EQ(language::refusal(""), "no language given for --lang: choose one of pl, en");
}

// A template's marks are taken by their fillings in whatever order it puts
// them, counters in plain decimal whatever their size, in one line.
TEST(LineTemplate, FillsEachMarkWithItsFilling) {
    const StringConsole strings;
    console::write_line("{1} of {0}, {1} again\n", {INT32_MIN, "Brumo"});
    console::write_line("{0}{1}{2}\n", {0, -7, INT32_MAX});
    console::write_line("{3} and {x} and { stay as they are {\n", {1});
    EXPECT_EQ(strings.written(), "Brumo of -2147483648, Brumo again\n"
                                 "0-72147483647\n"
                                 "{3} and {x} and { stay as they are {\n");
}

TEST(LineTemplate, LongerThanTheConsoleJoinsGoesOutWhole) {
    const StringConsole strings;
    const std::string name(1000, 'x');
    console::write_line("Powodzenia{0}!\n", {name});
    EXPECT_EQ(strings.written(), "Powodzenia" + name + "!\n");
}

// The endings no game can reach in play, in English: the player made ready
// for each, and the reply that ends the game.
struct Ending {
    const char* name;
    void (*prepare)(Player&);
    const char* reply;
    const std::string* told;
};

void PrintTo(const Ending& row, std::ostream* out) { *out << row.name; }

class EnglishEnding : public InLanguage, public ::testing::WithParamInterface<Ending> {};

TEST_P(EnglishEnding, ClosesTheGameInEnglish) {
    language::use("en");
    Player player("Brumo");
    GetParam().prepare(player);
    type(GetParam().reply);
    Game game(std::move(player));
    game.start_game();
    EXPECT_TRUE(written().ends_with("Enter a number: " + *GetParam().told)) << written();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnglishEnding,
    ::testing::Values(Ending{"Victory", [](Player& rich) { rich.add_metal(50); }, "4\n",
                             &texts::english::victory},
                      Ending{"Defeat", [](Player& wounded) { wounded.lower_health(10); }, "3\n",
                             &texts::english::defeat}),
    CaseName());

// The report, in English.
TEST_F(InLanguage, EnglishReportCarriesEveryCounter) {
    language::use("en");
    Player player("Brumo");
    player.add_metal(-3);
    player.lower_oxygen(102);
    player.display_player_info();
    EXPECT_EQ(written(), texts::english::report(10, -2, -3));
}

// Back in Polish, the texts are the game's own, byte for byte.
TEST_F(InLanguage, PolishAfterEnglish) {
    language::use("en");
    EXPECT_TRUE(language::use("pl"));
    type("0\n");
    Game game("Brumo");
    game.start_game();
    EXPECT_EQ(written(), texts::opening + texts::plainTurn + texts::farewell);
}

} // namespace
