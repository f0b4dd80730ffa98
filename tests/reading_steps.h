#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "string_console.h"

// What a reading makes of replies, reply after reply: each number with
// whether the reading failed and whether it met the end of input, and how
// many characters were left after it, up to the first failure or the end.
struct Step {
    std::int32_t number;
    bool failed;
    bool ended;
    long left;

    bool operator==(const Step&) const = default;
};

inline void PrintTo(const Step& step, std::ostream* out) {
    *out << "{" << step.number << (step.failed ? " failed" : "") << (step.ended ? " ended" : "")
         << ", " << step.left << " left}";
}

// As a C++ stream's `>>` reads a 32-bit number, the rule the console keeps.
inline std::vector<Step> as_streams_read(const std::string& replies) {
    std::istringstream stream(replies);
    std::vector<Step> steps;
    while (true) {
        std::int32_t number = 0;
        stream >> number;
        const bool failed = stream.fail();
        const bool ended = stream.eof();
        stream.clear();
        const auto at = static_cast<long>(stream.tellg());
        steps.push_back({number, failed, ended, static_cast<long>(replies.size()) - at});
        if (failed || ended) {
            return steps;
        }
    }
}

// As the console reads them from a file.
inline std::vector<Step> as_console_reads(const std::string& replies) {
    const ScratchFile file;
    std::fwrite(replies.data(), 1, replies.size(), file.get());
    file.to_start();
    std::vector<Step> steps;
    while (true) {
        const console::Reply reply = console::read_reply(file.get());
        const long left = static_cast<long>(replies.size()) - std::ftell(file.get());
        steps.push_back({reply.number, reply.failed, reply.ended, left});
        if (reply.failed || reply.ended) {
            return steps;
        }
    }
}
