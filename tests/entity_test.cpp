/*
 * Checks an Entity's starting state, that it keeps names of any length, and that assignment
 * carries every field across. Two table-driven suites then check health changes, and each row
 * prints only its name through PrintTo and CaseName. Raising health stops at the maximum of 10.
 * Lowering it has no floor at zero, and both directions stop at the limits of a 32-bit counter
 * instead of wrapping round.
 */
#include "entity.h"

#include <cstdint>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "named_case.h"

namespace {

// The two limits of the counter type, used by rows that push health past either end to show that
// it saturates.
constexpr std::int32_t maxCounter = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t minCounter = std::numeric_limits<std::int32_t>::min();

TEST(Entity, StartsWithFullHealthAndAttackTwo) {
    const Entity entity("Brumo");
    EXPECT_EQ(entity.get_name(), "Brumo");
    EXPECT_EQ(entity.get_health(), 10);
    EXPECT_EQ(entity.get_max_health(), 10);
    EXPECT_EQ(entity.get_damage(), 2);
}

TEST(Entity, KeepsNamesOfAnyLength) {
    EXPECT_EQ(Entity("").get_name(), "");
    const std::string longName(10000, 'x');
    EXPECT_EQ(Entity(longName).get_name(), longName);
}

// A name handed out by reference would change under its holder when the
// entity is given another one; a copy keeps what it was.
TEST(Entity, NameReturnedOutlivesChangesToTheEntity) {
    Entity entity("Brumo");
    // A const reference bound to a returned value keeps that value alive, so this only goes stale
    // if get_name hands out a reference into the entity itself.
    const std::string& name = entity.get_name();
    entity = Entity("Zorv");
    EXPECT_EQ(name, "Brumo");
    EXPECT_EQ(entity.get_name(), "Zorv");
}

TEST(Entity, MoveAssignmentTakesEveryField) {
    Entity source("Brumo");
    // Ten minus 13 leaves -3, so the move also has to carry a health below zero.
    source.lower_health(13);
    Entity target("Zorv");
    target = std::move(source);
    EXPECT_EQ(target.get_name(), "Brumo");
    EXPECT_EQ(target.get_health(), -3);
    EXPECT_EQ(target.get_max_health(), 10);
    EXPECT_EQ(target.get_damage(), 2);
}

struct HealthChange {
    const char* name;
    std::int32_t loweredBy; // taken from the starting 10 before the change
    // Passed to add_health as it stands, and may be negative.
    std::int32_t added;
    std::int32_t expected;
};

// Makes gtest show a failing row by its name rather than as raw bytes.
void PrintTo(const HealthChange& change, std::ostream* out) { *out << change.name; }

class AddHealth : public ::testing::TestWithParam<HealthChange> {};

TEST_P(AddHealth, HealsUpToTheCeilingAndHurtsWithoutFloor) {
    const HealthChange& change = GetParam();
    Entity entity("Brumo");
    entity.lower_health(change.loweredBy);
    entity.add_health(change.added);
    EXPECT_EQ(entity.get_health(), change.expected);
    EXPECT_EQ(entity.get_max_health(), 10);
}

// Worked rows: "FromThree" lowers 10 to 3 and adds 5 to reach 8. "FromBelowZeroCapped" goes to
// -10, and adding 100 stops at the ceiling of 10. "SmallestSaturates" adds INT32_MIN to -10 and
// stops at INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddHealth,
    ::testing::Values(HealthChange{"AtCeilingStays", 0, 5, 10}, HealthChange{"FromThree", 7, 5, 8},
                      HealthChange{"FromSevenCapped", 3, 5, 10},
                      HealthChange{"ExactlyToCeiling", 5, 5, 10},
                      HealthChange{"FromFiveByFour", 5, 4, 9}, HealthChange{"Zero", 0, 0, 10},
                      HealthChange{"NegativeLowers", 0, -4, 6},
                      HealthChange{"NegativeBelowZero", 0, -15, -5},
                      HealthChange{"FromBelowZeroCapped", 20, 100, 10},
                      HealthChange{"LargestStopsAtCeiling", 0, maxCounter, 10},
                      HealthChange{"SmallestSaturates", 20, minCounter, minCounter}),
    CaseName());

struct HealthLoss {
    const char* name;
    std::int32_t first;
    std::int32_t second;
    std::int32_t expected;
};

void PrintTo(const HealthLoss& loss, std::ostream* out) { *out << loss.name; }

class LowerHealth : public ::testing::TestWithParam<HealthLoss> {};

TEST_P(LowerHealth, LowersByTheValueAndSaturates) {
    const HealthLoss& loss = GetParam();
    Entity entity("Brumo");
    entity.lower_health(loss.first);
    entity.lower_health(loss.second);
    EXPECT_EQ(entity.get_health(), loss.expected);
}

// "StopsAtSmallest": 10 minus INT32_MAX is -2147483637, and taking INT32_MAX again would fall
// below INT32_MIN, so it stops there. "NegativeStopsAtLargest": 10 minus INT32_MIN would exceed
// INT32_MAX, so it stops at INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cases, LowerHealth,
    ::testing::Values(HealthLoss{"ByThree", 3, 0, 7}, HealthLoss{"ToZero", 4, 6, 0},
                      HealthLoss{"BelowZero", 10, 5, -5},
                      HealthLoss{"StopsAtSmallest", maxCounter, maxCounter, minCounter},
                      HealthLoss{"NegativeStopsAtLargest", minCounter, 0, maxCounter}),
    CaseName());

} // namespace
