#pragma once

#include <string>

#include <gtest/gtest.h>

#include "string_console.h"

// A test of code that talks to the console, given a console of strings.
class WithStringConsole : public ::testing::Test {
protected:
    void type(const std::string& replies) { strings.type(replies); }

    [[nodiscard]] std::string written() const { return strings.written(); }

    void forget_written() { strings.forget_written(); }

private:
    StringConsole strings;
};
