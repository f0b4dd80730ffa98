#include "console.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// The first failure: what the console was doing, and the errno value it met.
const char* failedDoing = nullptr;
int failedCause = 0;
bool outputLost = false;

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
    std::cout.setstate(std::ios::badbit);
}

bool put(std::streambuf& out, std::string_view text) {
    const auto size = static_cast<std::streamsize>(text.size());
    // The text goes out by its size, so no terminating zero is needed.
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
    return out.sputn(text.data(), size) == size;
}

// On a terminal, standard output is flushed line by line inside the C
// library's fwrite, which reports success even when that write failed: only
// the stream's error flag tells.
void flush(std::streambuf& out) {
    if (out.pubsync() == -1 || std::ferror(stdout) != 0) {
        lose_output();
    }
}

} // namespace

namespace console {

void write_line(std::string_view line) {
    if (outputLost) {
        return;
    }
    std::streambuf& out = *std::cout.rdbuf();
    if (!put(out, line)) {
        lose_output();
        return;
    }
    flush(out);
}

void write_line(std::initializer_list<std::string_view> parts) {
    if (outputLost) {
        return;
    }
    std::streambuf& out = *std::cout.rdbuf();
    // Not std::ranges: the C++ library of Debian 12's Emscripten, which builds
    // the game for the browser, has no ranges algorithms yet.
    // NOLINTNEXTLINE(modernize-use-ranges)
    if (!std::all_of(parts.begin(), parts.end(),
                     [&out](std::string_view part) { return put(out, part); })) {
        lose_output();
        return;
    }
    flush(out);
}

// Flushed like a line: the player must see the prompt before the game waits.
void write_prompt(std::string_view text) { write_line(text); }

std::int32_t read_choice() {
    if (outputLost) {
        return 0;
    }
    // Where input has ended, the extraction does not touch the number at all:
    // only a fresh 0 here keeps the last choice from being played forever.
    std::int32_t choice = 0;
    // A failed extraction is the end of input, unless the C stream under
    // std::cin tells of a read error.
    if (!(std::cin >> choice) && std::ferror(stdin) != 0) {
        fail("cannot read a reply", errno);
    }
    return choice;
}

bool failed() { return failedDoing != nullptr; }

void report_failure() {
    // Nothing more can be done if this write fails too.
    std::cerr << (std::string("rozbitek: ") + failedDoing + ": " + std::strerror(failedCause) +
                  "\n");
}

void reset() {
    failedDoing = nullptr;
    failedCause = 0;
    outputLost = false;
}

} // namespace console
