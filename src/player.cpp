#include "player.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "console.h"

namespace {

constexpr std::int32_t oxygenPerRest = 2;
constexpr std::int32_t healthPerRest = 5;

// A line of the report put together in place, so that it goes out in one
// piece, with its counters in plain decimal: no locale and no allocation. The
// longest line, "Zycie: " and two counters of at most 11 characters, fits.
class ReportLine {
public:
    ReportLine& operator<<(std::string_view text) {
        const std::size_t count = std::min(text.size(), chars.size() - size);
        // Copied by its size, so no terminating zero is needed.
        // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
        std::copy_n(text.data(), count, chars.data() + size);
        size += count;
        return *this;
    }

    ReportLine& operator<<(std::int32_t counter) {
        const char* const end =
            std::to_chars(chars.data() + size, chars.data() + chars.size(), counter).ptr;
        size = static_cast<std::size_t>(end - chars.data());
        return *this;
    }

    [[nodiscard]] std::string_view text() const { return {chars.data(), size}; }

private:
    std::array<char, 48> chars{};
    std::size_t size = 0;
};

} // namespace

Player::Player() : Entity("Zorv") {}

Player::Player(std::string playerName) : Entity(std::move(playerName)) {}

std::int32_t Player::get_metal() const { return metal; }

std::int32_t Player::get_oxygen() const { return oxygen; }

void Player::lower_oxygen(std::int32_t value) { oxygen = saturating_subtract(oxygen, value); }

void Player::add_oxygen(std::int32_t value) { oxygen = saturating_add(oxygen, value); }

void Player::add_metal(std::int32_t value) { metal = saturating_add(metal, value); }

void Player::rest() {
    console::write_line({get_name(), " odpoczywa. 2% tlenu\n"});
    console::write_line("\n");
    lower_oxygen(oxygenPerRest);
    add_health(healthPerRest);
}

void Player::display_player_info() const {
    console::write_line("stan gracza\n");
    console::write_rule();
    console::write_line(
        (ReportLine() << "Zycie: " << get_health() << "/" << get_max_health() << "\n").text());
    console::write_line((ReportLine() << "atak: " << get_damage() << "\n").text());
    console::write_line((ReportLine() << "Tlen: " << oxygen << "%\n").text());
    console::write_line((ReportLine() << "Metal: " << metal << "/" << metalForShip << "\n").text());
}
