#include "console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>
#include <string>

namespace {

// The streams in use; none given means the standard ones, which are chosen at
// each use, so that nothing of the game's runs before main.
std::FILE* givenInput = nullptr;
std::FILE* givenOutput = nullptr;
std::FILE* givenErrors = nullptr;

std::FILE* input() { return givenInput != nullptr ? givenInput : stdin; }
std::FILE* output() { return givenOutput != nullptr ? givenOutput : stdout; }
std::FILE* errors() { return givenErrors != nullptr ? givenErrors : stderr; }

// The first failure: what the console was doing, and the errno value it met.
const char* failedDoing = nullptr;
int failedCause = 0;
bool outputLost = false;
// Once a reply failed or input ended, no later reply is read.
bool readingStopped = false;

void fail(const char* doing, int cause) {
    if (failedDoing == nullptr) {
        failedDoing = doing;
        // A stream that refused a write without a word from the system still
        // failed at its input or output.
        failedCause = cause != 0 ? cause : EIO;
    }
}

void lose_output() {
    fail("cannot write", errno);
    outputLost = true;
}

bool put(std::string_view text) {
    // The text goes out by its size, so no terminating zero is needed.
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
    return std::fwrite(text.data(), 1, text.size(), output()) == text.size();
}

// On a terminal, standard output is flushed line by line inside the C
// library's fwrite, which drops a line whose write failed and still reports
// success: only the stream's error flag tells.
void flush() {
    if (std::fflush(output()) == EOF || std::ferror(output()) != 0) {
        lose_output();
    }
}

// White space as the C++ streams skip it before a number.
bool is_blank(int character) {
    return character == ' ' || (character >= '\t' && character <= '\r');
}

bool is_digit(int character) { return character >= '0' && character <= '9'; }

// Longer than any line of the game with a name of any ordinary length.
constexpr std::size_t longestJoinedLine = 256;

void write_parts(std::span<const std::string_view> parts) {
    if (outputLost) {
        return;
    }
    // Not std::ranges: the C++ library of Debian 12's Emscripten, which builds
    // the game for the browser, has no ranges algorithms yet.
    // NOLINTNEXTLINE(modernize-use-ranges)
    if (!std::all_of(parts.begin(), parts.end(), [](std::string_view part) { return put(part); })) {
        lose_output();
        return;
    }
    flush();
}

// A line of parts goes out in one write, as any line does: joined here
// first, unless it is too long to be any line of the game.
void write_joined(std::span<const std::string_view> parts) {
    std::array<char, longestJoinedLine> joined{};
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        if (part.size() > joined.size() - size) {
            write_parts(parts);
            return;
        }
        part.copy(joined.data() + size, part.size());
        size += part.size();
    }
    console::write_line(std::string_view(joined.data(), size));
}

// The marks of a template are `{0}` to `{9}`: no line of the game has more.
constexpr std::size_t mostFillings = 10;

} // namespace

namespace console {

void write_line(std::string_view line) {
    if (outputLost) {
        return;
    }
    if (!put(line)) {
        lose_output();
        return;
    }
    flush();
}

void write_line(std::initializer_list<std::string_view> parts) {
    write_joined({parts.begin(), parts.size()});
}

Filling::Filling(std::int32_t counter) : isCounter(true) {
    const char* const end =
        std::to_chars(digits.data(), digits.data() + digits.size(), counter).ptr;
    digitCount = static_cast<std::size_t>(end - digits.data());
}

// The template cut at its marks, each mark taken by its filling. A mark that
// names no filling stays as it stands: the build holds every translation to
// the marks of its Polish text, so only a slip in the game's own code shows it.
void write_line(std::string_view pattern, std::initializer_list<Filling> fillings) {
    constexpr std::size_t mostParts = (2 * mostFillings) + 1;
    std::array<std::string_view, mostParts> parts{};
    std::size_t count = 0;
    std::size_t from = 0;
    for (std::size_t at = pattern.find('{'); at != std::string_view::npos && count + 2 < mostParts;
         at = pattern.find('{', at + 1)) {
        if (at + 2 >= pattern.size() || !is_digit(pattern[at + 1]) || pattern[at + 2] != '}') {
            continue;
        }
        const auto place = static_cast<std::size_t>(pattern[at + 1] - '0');
        if (place >= fillings.size()) {
            continue;
        }
        parts[count++] = pattern.substr(from, at - from);
        parts[count++] = fillings.begin()[place].text();
        from = at + 3;
    }
    parts[count++] = pattern.substr(from);
    write_joined({parts.data(), count});
}

void write_rule() { write_line("--------------------------------------------------------\n"); }

// Flushed like a line: the player must see the prompt before the game waits.
void write_prompt(std::string_view text) { write_line(text); }

Reply read_reply(std::FILE* from) {
    Reply reply;
    int next = std::getc(from);
    while (next != EOF && is_blank(next)) {
        next = std::getc(from);
    }
    bool negative = false;
    if (next == '+' || next == '-') {
        negative = next == '-';
        next = std::getc(from);
    }
    if (next == EOF || !is_digit(next)) {
        reply.failed = true;
        reply.ended = next == EOF;
        if (next != EOF) {
            std::ungetc(next, from);
        }
        return reply;
    }
    // Every digit is taken, however many; past the limit, the number is it.
    using Limits = std::numeric_limits<std::int32_t>;
    constexpr auto largest = static_cast<std::uint64_t>(Limits::max());
    const std::uint64_t limit = negative ? largest + 1 : largest;
    std::uint64_t magnitude = 0;
    while (next != EOF && is_digit(next)) {
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(next - '0');
        }
        next = std::getc(from);
    }
    reply.ended = next == EOF;
    if (next != EOF) {
        std::ungetc(next, from);
    }
    if (magnitude > limit) {
        reply.failed = true;
        reply.number = negative ? Limits::min() : Limits::max();
    } else {
        const auto value = static_cast<std::int64_t>(magnitude);
        reply.number = static_cast<std::int32_t>(negative ? -value : value);
    }
    return reply;
}

std::int32_t read_choice() {
    if (outputLost || readingStopped) {
        return 0;
    }
    const Reply reply = read_reply(input());
    readingStopped = reply.failed || reply.ended;
    // Input that ended, or a reply that failed there, may be a read error:
    // the stream tells.
    if (readingStopped && std::ferror(input()) != 0) {
        fail("cannot read a reply", errno);
    }
    return reply.number;
}

bool failed() { return failedDoing != nullptr; }

void report_failure() { report(std::string(failedDoing) + ": " + std::strerror(failedCause)); }

void report(std::string_view problem) {
    // One write, whole; nothing more can be done if it fails too.
    const std::string told = std::string("rozbitek: ").append(problem).append("\n");
    std::fwrite(told.data(), 1, told.size(), errors());
    std::fflush(errors());
}

void use(std::FILE* replies, std::FILE* texts, std::FILE* told) {
    givenInput = replies;
    givenOutput = texts;
    givenErrors = told;
    failedDoing = nullptr;
    failedCause = 0;
    outputLost = false;
    readingStopped = false;
}

} // namespace console
