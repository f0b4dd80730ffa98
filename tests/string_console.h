#pragma once

#include <iostream>
#include <sstream>
#include <string>

#include "console.h"

// Gives the game a console made of strings for as long as it lives: what the
// game writes to std::cout is kept, and what it reads from std::cin is typed
// beforehand. Afterwards the real console is back, as good as new.
class StringConsole {
public:
    explicit StringConsole(const std::string& replies = {})
        : input(replies), savedOutput(std::cout.rdbuf(output.rdbuf())),
          savedInput(std::cin.rdbuf(input.rdbuf())) {
        console::reset();
    }

    ~StringConsole() {
        std::cout.rdbuf(savedOutput);
        std::cin.rdbuf(savedInput);
        std::cout.clear();
        std::cin.clear();
        console::reset();
    }

    StringConsole(const StringConsole&) = delete;
    StringConsole& operator=(const StringConsole&) = delete;
    StringConsole(StringConsole&&) = delete;
    StringConsole& operator=(StringConsole&&) = delete;

    void type(const std::string& replies) { input.str(replies); }

    [[nodiscard]] std::string written() const { return output.str(); }

    void forget_written() { output.str({}); }

private:
    std::ostringstream output;
    std::istringstream input;
    std::streambuf* savedOutput;
    std::streambuf* savedInput;
};
