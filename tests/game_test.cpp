/*
 * Drives Game through a string console: each test types the replies first, then compares
 * everything written with texts assembled from game_texts.h. The constructor writes the name line,
 * and start_game writes the introduction and then one menu and prompt per turn until an ending.
 * Helpers build a Player with chosen metal or health, and the Game takes that player over. The
 * last suite swaps the console's output for streams that fail in different ways. It checks that
 * the game then stops and how many reply characters were consumed.
 */
#include "game.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "cramped_console.h"
#include "game_texts.h"
#include "named_case.h"
#include "string_console.h"
#include "with_string_console.h"

namespace {

using namespace texts;

// Adds to a fresh player's zero metal, so a negative value leaves a debt of metal.
Player player_with_metal(std::int32_t metal) {
    Player player("Brumo");
    player.add_metal(metal);
    return player;
}

// Lowers from the starting 10 so that health ends at the value given; health -50 lowers by 60.
Player player_with_health(std::int32_t health) {
    Player player("Brumo");
    player.lower_health(10 - health);
    return player;
}

using GameConsole = WithStringConsole;

// The introduction is absent here, because only start_game writes it.
TEST_F(GameConsole, ConstructorWritesOnlyTheNameLine) {
    const Game game("Brumo");
    EXPECT_EQ(written(), nameLine);
}

TEST_F(GameConsole, LeavingAtOnce) {
    type("0\n");
    Game game("Brumo");
    game.start_game();
    EXPECT_EQ(written(), opening + plainTurn + farewell);
}

TEST_F(GameConsole, ReadyPlayerKeepsWhatItCarries) {
    type("1\n0\n");
    Game game(player_with_metal(12));
    game.start_game();
    // The report shows metal 12, so the Game kept the player it was given, not a fresh one.
    EXPECT_EQ(written(), opening + plainTurn + report(10, 100, 12) + plainTurn + farewell);
}

struct ShipCase {
    const char* name;
    std::int32_t metal;
    bool shipLineShown;
};

void PrintTo(const ShipCase& ship, std::ostream* out) { *out << ship.name; }

class MenuShipLine : public GameConsole, public ::testing::WithParamInterface<ShipCase> {};

TEST_P(MenuShipLine, ShowsBuildingOnlyFromFiftyMetal) {
    const Game game(player_with_metal(GetParam().metal));
    // Drops the name line written by the constructor, so only the menu is compared.
    forget_written();
    game.print_main_menu();
    EXPECT_EQ(written(), menuHead + (GetParam().shipLineShown ? shipLine : "") + menuTail);
}

// Fifty metal is the threshold: 49 hides the line, and a debt of -60 hides it too.
INSTANTIATE_TEST_SUITE_P(Cases, MenuShipLine,
                         ::testing::Values(ShipCase{"NoMetal", 0, false},
                                           ShipCase{"FortyNine", 49, false},
                                           ShipCase{"Fifty", 50, true},
                                           ShipCase{"PlentyOfMetal", 1000, true},
                                           ShipCase{"DebtOfMetal", -60, false}),
                         CaseName());

TEST_F(GameConsole, BuildingWithFiftyMetalWinsAndEndsTheGame) {
    type("4\n1\n");
    Game game(player_with_metal(50));
    game.start_game();
    // The trailing "1" would add a report if play went on, so its absence shows the victory ended
    // the game.
    EXPECT_EQ(written(), opening + shipTurn + victory);
}

TEST_F(GameConsole, BuildingWithFortyNineMetalIsRefusedAndPlayGoesOn) {
    type("4\n0\n");
    Game game(player_with_metal(49));
    game.start_game();
    // The refusal is followed by an ordinary turn without the ship line, and play continues.
    EXPECT_EQ(written(), opening + plainTurn + refusal + plainTurn + farewell);
}

class SearchWithoutHealth : public GameConsole,
                            public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(SearchWithoutHealth, LosesAndEndsTheGame) {
    type("3\n1\n");
    Game game(player_with_health(GetParam()));
    game.start_game();
    // As with victory, no report follows the defeat, so searching with no health left ended the
    // game.
    EXPECT_EQ(written(), opening + plainTurn + defeat);
}

INSTANTIATE_TEST_SUITE_P(HealthAtOrBelowZero, SearchWithoutHealth, ::testing::Values(0, -1, -50));

TEST_F(GameConsole, SearchWithAnyHealthLeftWritesNothing) {
    type("3\n0\n");
    Game game(player_with_health(1));
    game.start_game();
    EXPECT_EQ(written(), opening + plainTurn + plainTurn + farewell);
}

TEST_F(GameConsole, EndOfInputLeaves) {
    type("2");
    Game game("Brumo");
    game.start_game();
    // The final "2" has no newline and is still taken as rest; the end of input after it leads to
    // the farewell.
    EXPECT_EQ(written(), opening + plainTurn + restMessage + plainTurn + farewell);
}

// The ways a console can lose the game's text: a stream that refuses every
// write, one whose every flush fails, and (where the C library can make one)
// one with room for only part of the game.
struct LostOutput {
    const char* name;
    std::size_t room;           // for a stream with so much room; else none
    bool flushFails;            // for a stream whose every flush fails
    std::size_t charactersRead; // of the replies "2\n2\n2\n"
};

void PrintTo(const LostOutput& lost, std::ostream* out) { *out << lost.name; }

class OutputLost : public ::testing::TestWithParam<LostOutput> {};

// However the console fails, the game stops writing and reads no further reply.
TEST_P(OutputLost, EndsTheGameWithoutReadingOn) {
    // All three failing streams are built in every case, so whichever one is chosen lives as long
    // as the game. A room of zero selects the refusing stream, and flushFails overrides both.
    const std::string replies = "2\n2\n2\n";
    StringConsole strings(replies);
    const RefusingStream refusing;
    const FailingFlushStream failingFlush;
#ifdef ROZBITEK_CRAMPED_STREAM
    const CrampedStream cramped(GetParam().room);
    std::FILE* failing = GetParam().room > 0 ? cramped.get() : refusing.get();
    if (GetParam().flushFails) {
        failing = failingFlush.get();
    }
    strings.write_to(failing);
#else
    if (GetParam().room > 0) {
        GTEST_SKIP() << "this C library makes no stream with room for only so much";
    }
    strings.write_to(GetParam().flushFails ? failingFlush.get() : refusing.get());
#endif
    Game game("Brumo");
    game.start_game();
    EXPECT_TRUE(console::failed());
    // "PromptLost" has room for the opening and the menu but not the prompt, so nothing is read.
    // "AnswerLost" has room for exactly the first turn, so one character is read before the rest
    // message fails to fit.
    EXPECT_EQ(static_cast<std::size_t>(strings.read()), GetParam().charactersRead);
}

// The two room sizes are measured from the same texts the game writes.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputLost,
    ::testing::Values(LostOutput{"NoRoomAtAll", 0, false, 0},
                      LostOutput{"EveryFlushFails", 0, true, 0},
                      LostOutput{"PromptLost", (opening + menuHead + menuTail).size(), false, 0},
                      LostOutput{"AnswerLost", (opening + plainTurn).size(), false, 1}),
    CaseName());
} // namespace
