#include "console.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

#include "game_texts.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cramped_console.h"

namespace {

// Closes standard input under the C library, as the shell's `<&-` does.
int close_standard_input() {
#ifdef _WIN32
    return _close(0);
#else
    return close(0);
#endif
}

// Puts another buffer behind a standard stream for as long as it lives.
class Swapped {
public:
    Swapped(std::ios& swappedStream, std::streambuf* buffer)
        : stream(swappedStream), saved(swappedStream.rdbuf(buffer)) {}
    ~Swapped() {
        stream.rdbuf(saved);
        stream.clear();
    }
    Swapped(const Swapped&) = delete;
    Swapped& operator=(const Swapped&) = delete;
    Swapped(Swapped&&) = delete;
    Swapped& operator=(Swapped&&) = delete;

private:
    std::ios& stream;
    std::streambuf* saved;
};

// A console that has failed is told on standard error, here kept in a string.
class ConsoleFailure : public ::testing::Test {
protected:
    void SetUp() override { console::reset(); }
    void TearDown() override {
        console::reset();
        std::cin.clear();
    }

    std::string told() {
        const Swapped toString(std::cerr, errors.rdbuf());
        console::report_failure();
        return errors.str();
    }

    static std::string line(const char* doing, int cause) {
        return std::string("rozbitek: ") + doing + ": " + std::strerror(cause) + "\n";
    }

private:
    std::ostringstream errors;
};

TEST_F(ConsoleFailure, WriteRefusedWithoutACauseIsAnInputOutputError) {
    CrampedConsole full(0, false);
    const Swapped toFull(std::cout, &full);
    errno = 0;
    console::write_line("Brumo\n");
    EXPECT_TRUE(console::failed());
    EXPECT_EQ(told(), line("cannot write", EIO));
}

// Standard input that is closed cannot be read, and the console has room for
// the prompt only: the farewell after the failed read is lost too, but the
// read is what failed first, and what is told.
TEST_F(ConsoleFailure, ReadErrorIsToldThoughTheFarewellIsLostToo) {
    ASSERT_EQ(close_standard_input(), 0);
    CrampedConsole room(texts::prompt.size(), false);
    const Swapped toRoom(std::cout, &room);
    console::write_prompt(texts::prompt);
    ASSERT_FALSE(console::failed());
    EXPECT_EQ(console::read_choice(), 0);
    console::write_line(texts::farewell);
    EXPECT_TRUE(console::failed());
    EXPECT_EQ(told(), line("cannot read a reply", EBADF));
}

} // namespace
