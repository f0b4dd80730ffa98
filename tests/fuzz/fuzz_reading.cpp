// Reads whatever bytes it is given as the player's replies twice, as the
// console reads them and as a C++ stream's `>>` reads a 32-bit number, and
// requires the same: the same numbers, the same failures and ends, and the
// same characters left for the next read after every reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "reading_steps.h"

namespace {

void print(const char* what, const std::vector<Step>& steps) {
    std::cerr << what << ":";
    for (const Step& step : steps) {
        std::cerr << " ";
        PrintTo(step, &std::cerr);
    }
    std::cerr << "\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string replies(reinterpret_cast<const char*>(data), size);
    const std::vector<Step> console = as_console_reads(replies);
    const std::vector<Step> streams = as_streams_read(replies);
    if (console != streams) {
        print("the console read", console);
        print("a stream reads", streams);
        std::abort();
    }
    return 0;
}
