#include "console.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game_texts.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cramped_console.h"
#include "named_case.h"
#include "reading_steps.h"
#include "string_console.h"

namespace {

// Closes standard input under the C library, as the shell's `<&-` does.
int close_standard_input() {
#ifdef _WIN32
    return _close(0);
#else
    return close(0);
#endif
}

// A console that has failed is told on standard error, here kept in a file.
class ConsoleFailure : public ::testing::Test {
protected:
    void TearDown() override { console::use(); }

    std::string told() {
        console::report_failure();
        return errors.contents();
    }

    static std::string line(const char* doing, int cause) {
        return std::string("rozbitek: ") + doing + ": " + std::strerror(cause) + "\n";
    }

    ScratchFile errors;
};

#ifdef ROZBITEK_CRAMPED_STREAM
// A stream with room for part of a line refuses the rest without a word from
// the system.
TEST_F(ConsoleFailure, WriteRefusedWithoutACauseIsAnInputOutputError) {
    const CrampedStream full(3);
    console::use(nullptr, full.get(), errors.get());
    errno = 0;
    console::write_line("Brumo\n");
    EXPECT_TRUE(console::failed());
    EXPECT_EQ(told(), line("cannot write", EIO));
}
#endif

// Standard input that is closed cannot be read, and the console can write
// nothing after the prompt: the farewell after the failed read is lost too,
// but the read is what failed first, and what is told.
TEST_F(ConsoleFailure, ReadErrorIsToldThoughTheFarewellIsLostToo) {
    // Opened first: a file opened once input is closed would take its place.
    const ScratchFile screen;
    ASSERT_EQ(close_standard_input(), 0);
    console::use(nullptr, screen.get(), errors.get());
    console::write_prompt(texts::prompt);
    ASSERT_FALSE(console::failed());
    refuse_flushes(screen.get(), screen.name());
    EXPECT_EQ(console::read_choice(), 0);
    console::write_line(texts::farewell);
    EXPECT_TRUE(console::failed());
    EXPECT_EQ(told(), line("cannot read a reply", EBADF));
}

// A line longer than the console joins in one piece (a castaway with a name of
// a thousand letters, resting) still goes out whole and in order.
TEST(LongLine, GoesOutWholeAndInOrder) {
    const StringConsole strings;
    const std::string name(1000, 'x');
    console::write_line({name, " odpoczywa. 2% tlenu\n"});
    console::write_line(texts::farewell);
    EXPECT_FALSE(console::failed());
    EXPECT_EQ(strings.written(), name + " odpoczywa. 2% tlenu\n" + texts::farewell);
}

// Refused, it fails the console as a short line does, and the first refusal
// is what is told.
TEST_F(ConsoleFailure, LongLineRefusedIsTold) {
    const RefusingStream refusing;
    console::use(nullptr, refusing.get(), errors.get());
    const std::string name(1000, 'x');
    console::write_line({name, " odpoczywa. 2% tlenu\n"});
    EXPECT_TRUE(console::failed());
    console::write_line({name, " odpoczywa. 2% tlenu\n"});
    const std::string said = told();
    EXPECT_EQ(said.rfind("rozbitek: cannot write: ", 0), 0U) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

struct Replies {
    const char* name;
    std::string replies;
};

void PrintTo(const Replies& replies, std::ostream* out) { *out << replies.name; }

class ReadingRule : public ::testing::TestWithParam<Replies> {};

// The console reads every reply as the C++ streams' `>>` does: the same
// numbers, the same failures, the same characters left for the next read.
TEST_P(ReadingRule, IsTheStreamsExtraction) {
    EXPECT_EQ(as_console_reads(GetParam().replies), as_streams_read(GetParam().replies));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingRule,
    ::testing::Values(Replies{"NumbersOnLines", "1\n2\n0\n"},
                      Replies{"NumbersOnOneLine", "1 2\t3\n"}, Replies{"Nothing", ""},
                      Replies{"OnlyWhiteSpace", " \t\n\v\f\r"}, Replies{"NumberAtTheEnd", "12"},
                      Replies{"Signs", "+5 -5 -0 +0\n"}, Replies{"LoneSign", "+\n"},
                      Replies{"SignAtTheEnd", "-"}, Replies{"SignThenBlank", "- 5\n"},
                      Replies{"TwoSigns", "+-5\n"}, Replies{"Letters", "abc\n"},
                      Replies{"DigitThenLetter", "2x\n"}, Replies{"Hexadecimal", "0x1F\n"},
                      Replies{"LeadingZeros", "0000000000000000000000012\n"},
                      Replies{"Largest", "2147483647\n"}, Replies{"Smallest", "-2147483648\n"},
                      Replies{"PastTheLargest", "2147483648\n"},
                      Replies{"PastTheSmallest", "-2147483649\n"},
                      Replies{"ManyDigits", std::string(5000, '9') + "\n0\n"},
                      Replies{"NulByte", std::string("1\n\0\n", 4)},
                      Replies{"HighByte", "\xe2\x80\x83"
                                          "1\n"},
                      Replies{"CarriageReturns", "2\r\n1\r\n"}, Replies{"DecimalPoint", "3.5\n"},
                      Replies{"ThousandsSeparator", "1,000\n"}),
    CaseName());

} // namespace
