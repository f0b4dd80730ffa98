/*
 * Checks Player on its own: the fresh state reached in three ways, and the oxygen and metal
 * counters moving by the value given. It also tests the saturating_add and saturating_subtract
 * functions under those counters directly, and the status report's text for ordinary and extreme
 * values. Finally it checks what rest writes, costs and heals. Counters saturate at the 32-bit
 * limits rather than wrap round. Health below zero and oxygen below zero both stay visible in the
 * report.
 */
#include "player.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "game_texts.h"
#include "named_case.h"
#include "with_string_console.h"

namespace {

constexpr std::int32_t maxCounter = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t minCounter = std::numeric_limits<std::int32_t>::min();

using texts::report;

// A way to build a player, and the name it must then carry.
struct FreshPlayer {
    const char* name;
    // A std::function so that a row can use a lambda or the named helper below.
    std::function<Player()> make;
    const char* playerName;
};

void PrintTo(const FreshPlayer& fresh, std::ostream* out) { *out << fresh.name; }

class NewPlayer : public ::testing::TestWithParam<FreshPlayer> {};

TEST_P(NewPlayer, HasFullHealthNoMetalAndFullOxygen) {
    const Player player = GetParam().make();
    EXPECT_EQ(player.get_name(), GetParam().playerName);
    EXPECT_EQ(player.get_health(), 10);
    EXPECT_EQ(player.get_max_health(), 10);
    EXPECT_EQ(player.get_damage(), 2);
    EXPECT_EQ(player.get_metal(), 0);
    EXPECT_EQ(player.get_oxygen(), 100);
}

// Changes every counter of a default player before move-assigning a named one over it, so the test
// shows nothing worn is left behind.
Player moved_over_a_worn_default() {
    Player target;
    target.add_metal(7);
    target.lower_oxygen(30);
    target.lower_health(4);
    target = Player("Brumo");
    return target;
}

// The "Default" row shows that a player built without a name is called "Zorv".
INSTANTIATE_TEST_SUITE_P(Cases, NewPlayer,
                         ::testing::Values(FreshPlayer{"Named", [] { return Player("Brumo"); },
                                                       "Brumo"},
                                           FreshPlayer{"Default", [] { return Player(); }, "Zorv"},
                                           FreshPlayer{"MoveAssignedOverAWornDefault",
                                                       moved_over_a_worn_default, "Brumo"}),
                         CaseName());

// A counter after some changes: oxygen and metal move by the value given and
// stop at the limits of their type instead of wrapping round.
struct CounterChange {
    const char* name;
    std::function<void(Player&)> change;
    // The getter each row checks, called through the pointer in the test.
    std::int32_t (Player::*counter)() const;
    std::int32_t expected;
};

void PrintTo(const CounterChange& change, std::ostream* out) { *out << change.name; }

class PlayerCounter : public ::testing::TestWithParam<CounterChange> {};

TEST_P(PlayerCounter, EndsAsExpected) {
    Player player("Brumo");
    GetParam().change(player);
    EXPECT_EQ((player.*GetParam().counter)(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerCounter,
                         ::testing::Values(CounterChange{"OxygenLoweredThenRaised",
                                                         [](Player& p) {
                                                             // 100 - 30 + 5 = 75.
                                                             p.lower_oxygen(30);
                                                             p.add_oxygen(5);
                                                         },
                                                         &Player::get_oxygen, 75},
                                           CounterChange{"MetalAddedThenTaken",
                                                         [](Player& p) {
                                                             // 49 - 4 = 45.
                                                             p.add_metal(49);
                                                             p.add_metal(-4);
                                                         },
                                                         &Player::get_metal, 45},
                                           CounterChange{"OxygenStopsAtTheSmallest",
                                                         [](Player& p) {
                                                             // 100 - INT32_MAX is -2147483547, and lowering by
                                                             // INT32_MAX again stops at INT32_MIN.
                                                             p.lower_oxygen(maxCounter);
                                                             p.lower_oxygen(maxCounter);
                                                         },
                                                         &Player::get_oxygen, minCounter},
                                           CounterChange{"RestAtTheSmallestOxygenStaysThere",
                                                         [](Player& p) {
                                                             p.lower_oxygen(maxCounter);
                                                             p.lower_oxygen(maxCounter);
                                                             // Catches rest's message for as long as the lambda
                                                             // runs, so nothing reaches the real console. Resting
                                                             // then takes 2 from INT32_MIN, which stays at
                                                             // INT32_MIN.
                                                             const StringConsole quiet;
                                                             p.rest();
                                                         },
                                                         &Player::get_oxygen, minCounter},
                                           CounterChange{"OxygenStopsAtTheLargest",
                                                         [](Player& p) {
                                                             // The first addition already stops at INT32_MAX, and
                                                             // the next two leave it there.
                                                             p.add_oxygen(maxCounter);
                                                             p.add_oxygen(maxCounter);
                                                             p.add_oxygen(maxCounter);
                                                         },
                                                         &Player::get_oxygen, maxCounter},
                                           CounterChange{
                                               "OxygenLoweredByTheSmallestStopsAtTheLargest",
                                               [](Player& p) { p.lower_oxygen(minCounter); },
                                               &Player::get_oxygen, maxCounter},
                                           CounterChange{"MetalStopsAtTheLargest",
                                                         [](Player& p) {
                                                             // INT32_MAX + 1 stays at INT32_MAX.
                                                             p.add_metal(maxCounter);
                                                             p.add_metal(1);
                                                         },
                                                         &Player::get_metal, maxCounter},
                                           CounterChange{"MetalStopsAtTheSmallest",
                                                         [](Player& p) {
                                                             // Two additions of INT32_MIN stop at INT32_MIN.
                                                             p.add_metal(minCounter);
                                                             p.add_metal(minCounter);
                                                         },
                                                         &Player::get_metal, minCounter}),
                         CaseName());

// The saturating arithmetic under every counter.
struct Arithmetic {
    const char* name;
    // Either saturating_add or saturating_subtract, applied to the row's two operands.
    std::int32_t (*operation)(std::int32_t, std::int32_t);
    std::int32_t lhs;
    std::int32_t rhs;
    std::int32_t expected;
};

void PrintTo(const Arithmetic& sum, std::ostream* out) { *out << sum.name; }

class Saturating : public ::testing::TestWithParam<Arithmetic> {};

TEST_P(Saturating, StaysWithinTheCounterRange) {
    const Arithmetic& sum = GetParam();
    EXPECT_EQ(sum.operation(sum.lhs, sum.rhs), sum.expected);
}

// The edge rows land exactly on or just past a limit. "AddOppositeLimits" gives INT32_MAX +
// INT32_MIN = -1, with no saturation. "SubtractTheSmallestFromMinusOne" gives -1 - INT32_MIN =
// 2147483647, which fits exactly. "SubtractTheSmallestFromZero" would be 2147483648, so it stops
// at INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cases, Saturating,
    ::testing::Values(
        Arithmetic{"AddInRange", saturating_add, 98, -2, 96},
        Arithmetic{"AddToTheLargest", saturating_add, maxCounter - 1, 1, maxCounter},
        Arithmetic{"AddPastTheLargest", saturating_add, maxCounter, 1, maxCounter},
        Arithmetic{"AddLargestTwice", saturating_add, maxCounter, maxCounter, maxCounter},
        Arithmetic{"AddPastTheSmallest", saturating_add, minCounter, -1, minCounter},
        Arithmetic{"AddSmallestTwice", saturating_add, minCounter, minCounter, minCounter},
        Arithmetic{"AddOppositeLimits", saturating_add, maxCounter, minCounter, -1},
        Arithmetic{"SubtractInRange", saturating_subtract, 100, 2, 98},
        Arithmetic{"SubtractBelowZero", saturating_subtract, 0, 2, -2},
        Arithmetic{"SubtractPastTheSmallest", saturating_subtract, minCounter, 1, minCounter},
        Arithmetic{"SubtractTheSmallestFromZero", saturating_subtract, 0, minCounter, maxCounter},
        Arithmetic{"SubtractTheSmallestFromMinusOne", saturating_subtract, -1, minCounter,
                   maxCounter},
        Arithmetic{"SubtractTheLargestFromTheSmallest", saturating_subtract, minCounter, maxCounter,
                   minCounter}),
    CaseName());

struct ReportCase {
    const char* name;
    // The health, oxygen and metal fields are applied in that order, starting from 10 health, 100
    // oxygen and 0 metal.
    std::int32_t healthLost;
    std::int32_t oxygenUsed;
    std::int32_t metalAdded;
    std::string expected;
};

void PrintTo(const ReportCase& row, std::ostream* out) { *out << row.name; }

class PlayerReport : public WithStringConsole, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(PlayerReport, ShowsEveryCounterAsItStands) {
    Player player("Brumo");
    player.lower_health(GetParam().healthLost);
    player.lower_oxygen(GetParam().oxygenUsed);
    player.add_metal(GetParam().metalAdded);
    player.display_player_info();
    EXPECT_EQ(written(), GetParam().expected);
}

// The expected values are computed in 64 bits to match report's parameters. With INT32_MAX
// removed, health becomes -2147483637 and oxygen -2147483547, both still in range. Adding
// INT32_MIN to zero metal gives INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerReport,
    ::testing::Values(ReportCase{"StartingState", 0, 0, 0, report(10, 100)},
                      ReportCase{"EverythingBelowZero", 25, 150, -3, report(-15, -50, -3)},
                      ReportCase{"WidestNumbers", maxCounter, maxCounter, minCounter,
                                 report(10 - std::int64_t{maxCounter},
                                        100 - std::int64_t{maxCounter}, minCounter)}),
    CaseName());

using PlayerConsole = WithStringConsole;

// Health 3 becomes 8 after one rest, which heals 5. The second rest stops at the maximum of 10
// rather than reaching 13. Each rest costs 2 oxygen.
TEST_F(PlayerConsole, RestWritesItsMessageThenCostsOxygenAndHeals) {
    Player player("Brumo");
    player.lower_health(7);
    player.rest();
    EXPECT_EQ(written(), texts::restMessage);
    EXPECT_EQ(player.get_oxygen(), 98);
    EXPECT_EQ(player.get_health(), 8);
    player.rest();
    EXPECT_EQ(player.get_health(), 10);
    EXPECT_EQ(player.get_oxygen(), 96);
}

// Fifty rests at 2 each take oxygen from 100 to exactly 0. The fifty-first takes it to -2 without
// touching health.
TEST_F(PlayerConsole, RestingPastEmptyOxygenGoesBelowZero) {
    Player player("Brumo");
    for (int rest = 0; rest < 50; ++rest) {
        player.rest();
    }
    EXPECT_EQ(player.get_oxygen(), 0);
    player.rest();
    EXPECT_EQ(player.get_oxygen(), -2);
    EXPECT_EQ(player.get_health(), 10);
    // Drops the 51 rest messages, so only the report is compared.
    forget_written();
    player.display_player_info();
    EXPECT_EQ(written(), report(10, -2));
}

} // namespace
