#include "console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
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

void write_parts(std::initializer_list<std::string_view> parts) {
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

// A line of parts goes out in one write, as any line does: joined here
// first, unless it is too long to be any line of the game.
void write_line(std::initializer_list<std::string_view> parts) {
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
    write_line(std::string_view(joined.data(), size));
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

void report_failure() {
    // One write, whole; nothing more can be done if it fails too.
    const std::string told =
        std::string("rozbitek: ") + failedDoing + ": " + std::strerror(failedCause) + "\n";
    std::fputs(told.c_str(), errors());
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
