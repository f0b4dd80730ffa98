#pragma once

#include <cstdint>
#include <string>

#include "entity.h"

// The metal a ship home takes: what building needs, and what the report
// counts towards.
inline constexpr std::int32_t metalForShip = 50;

class Player : public Entity {
public:
    Player();
    explicit Player(std::string playerName);

    [[nodiscard]] std::int32_t get_metal() const;
    [[nodiscard]] std::int32_t get_oxygen() const;

    void lower_oxygen(std::int32_t value);
    void add_oxygen(std::int32_t value);
    void add_metal(std::int32_t value);

    void rest();
    void display_player_info() const;

private:
    std::int32_t metal = 0;
    std::int32_t oxygen = 100;
};
