#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

// The game's console: standard output for every text, standard input for the
// player's replies. Every line goes out whole, in one write, and is flushed at
// once. The console keeps the first failure it meets: after a failed write it
// writes and reads nothing more, since nobody can play a game they cannot see.
namespace console {

// A line that is ready in one piece, its line end included.
void write_line(std::string_view line);
// A line put together from parts, the last ending in the line end.
void write_line(std::initializer_list<std::string_view> parts);

// What fills a mark of a line's template: a counter, in plain decimal with a
// leading "-" when negative (no locale, no grouping), or a text such as the
// castaway's name. Made at the call, from either, so no `explicit`.
class Filling {
public:
    // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
    Filling(std::int32_t counter); // cppcheck-suppress noExplicitConstructor
    // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
    Filling(std::string_view text) : words(text) {} // cppcheck-suppress noExplicitConstructor
    // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
    Filling(const std::string& text) : words(text) {} // cppcheck-suppress noExplicitConstructor
    // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
    Filling(const char* text) : words(text) {} // cppcheck-suppress noExplicitConstructor

    [[nodiscard]] std::string_view text() const {
        return isCounter ? std::string_view(digits.data(), digitCount) : words;
    }

private:
    // "-2147483648" is the longest counter.
    std::array<char, 11> digits{};
    std::size_t digitCount = 0;
    bool isCounter = false;
    std::string_view words;
};

// A line from its template, the whole line in the language spoken: each
// `{0}`, `{1}`... stands for the filling of that place, so that a translation
// may put them in its own order. Goes out in one write, as any line does.
void write_line(std::string_view pattern, std::initializer_list<Filling> fillings);
// The rule drawn under a heading, and above the introduction.
void write_rule();
// The prompt, the one text left without a line end: written as a line is,
// flushed so that it shows while the game waits for the reply. Its own name
// says at the call why no line end follows.
void write_prompt(std::string_view text);

// The player's next number. No number counts as 0, leaving: a reply that is
// not a number, the end of input, a read error, or a console that can show
// the game no more. A number past the 32-bit range is taken as that limit,
// and no later reply is read, as after the end of input.
[[nodiscard]] std::int32_t read_choice();

// One reply, read from `from` as a C++ stream's `>>` reads a 32-bit number
// (the manual page states the rule): blanks and line ends skipped, an
// optional sign, then digits, up to the first character that cannot go on,
// which is left to be read next.
struct Reply {
    // The number; 0 where none began; its limit where it was out of range.
    std::int32_t number = 0;
    // No number was read whole: nothing began one, or it was out of range.
    bool failed = false;
    // The end of input was met.
    bool ended = false;
};
[[nodiscard]] Reply read_reply(std::FILE* from);

// Whether reading or writing has failed.
[[nodiscard]] bool failed();
// Once the console has failed, tells on standard error, in one line, why it
// failed first.
void report_failure();
// Tells on standard error, in one line of its own, why the game cannot begin.
void report(std::string_view problem);
// Puts the console on other streams (a test's), or back on the standard ones
// when given none, and forgets any failure.
void use(std::FILE* replies = nullptr, std::FILE* texts = nullptr, std::FILE* told = nullptr);

} // namespace console
