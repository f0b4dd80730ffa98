#pragma once

#include <algorithm>
#include <cstddef>
#include <streambuf>

// A console with room for so many characters: what does not fit is refused,
// and a flush fails once anything was refused, or always if so told.
class CrampedConsole : public std::streambuf {
public:
    CrampedConsole(std::size_t roomLeft, bool alwaysFailFlush)
        : room(roomLeft), flushFails(alwaysFailFlush) {}

protected:
    int_type overflow(int_type /*unused*/) override { return traits_type::eof(); }
    std::streamsize xsputn(const char* /*unused*/, std::streamsize count) override {
        const auto taken = std::min(room, static_cast<std::size_t>(count));
        room -= taken;
        refused = refused || taken < static_cast<std::size_t>(count);
        return static_cast<std::streamsize>(taken);
    }
    int sync() override { return flushFails || refused ? -1 : 0; }

private:
    std::size_t room;
    bool flushFails;
    bool refused = false;
};
