#include "player.h"

#include <utility>

#include "console.h"
#include "language.h"

using language::text;

namespace {

constexpr std::int32_t oxygenPerRest = 2;
constexpr std::int32_t healthPerRest = 5;

} // namespace

Player::Player() : Entity("Zorv") {}

Player::Player(std::string playerName) : Entity(std::move(playerName)) {}

std::int32_t Player::get_metal() const { return metal; }

std::int32_t Player::get_oxygen() const { return oxygen; }

void Player::lower_oxygen(std::int32_t value) { oxygen = saturating_subtract(oxygen, value); }

void Player::add_oxygen(std::int32_t value) { oxygen = saturating_add(oxygen, value); }

void Player::add_metal(std::int32_t value) { metal = saturating_add(metal, value); }

void Player::rest() {
    // TRANSLATORS: {0} is the castaway's name, filled in by the game; 2% is the
    // oxygen a rest costs, and stays as it is.
    // xgettext:python-brace-format
    console::write_line(text("{0} odpoczywa. 2% tlenu\n"), {get_name()});
    console::write_line("\n");
    lower_oxygen(oxygenPerRest);
    add_health(healthPerRest);
}

void Player::display_player_info() const {
    // TRANSLATORS: the report's heading; the game draws a rule line under it.
    console::write_line(text("stan gracza\n"));
    console::write_rule();
    // TRANSLATORS: {0} is the health, {1} the most it can be.
    // xgettext:python-brace-format
    console::write_line(text("Zycie: {0}/{1}\n"), {get_health(), get_max_health()});
    // TRANSLATORS: {0} is the castaway's attack.
    // xgettext:python-brace-format
    console::write_line(text("atak: {0}\n"), {get_damage()});
    // TRANSLATORS: {0} is the oxygen left, in percent.
    // xgettext:python-brace-format
    console::write_line(text("Tlen: {0}%\n"), {oxygen});
    // TRANSLATORS: {0} is the metal gathered, {1} the metal a ship takes.
    // xgettext:python-brace-format
    console::write_line(text("Metal: {0}/{1}\n"), {metal, metalForShip});
}
