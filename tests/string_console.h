#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "console.h"

// A file of its own in the system's folder for temporary files, removed once
// closed. (The C library's tmpfile() puts it in the root of the drive on
// Windows, where a user may not write.)
class ScratchFile {
public:
    ScratchFile() : path(unique_path()), file(std::fopen(path.string().c_str(), "w+b")) {}
    ~ScratchFile() {
        if (file != nullptr) {
            std::fclose(file);
        }
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ScratchFile(ScratchFile&&) = delete;
    ScratchFile& operator=(ScratchFile&&) = delete;

    [[nodiscard]] std::FILE* get() const { return file; }

    // Back to the start, its flags cleared, as rewind() does, but told if it cannot.
    void to_start() const {
        if (std::fseek(file, 0, SEEK_SET) != 0) {
            throw std::system_error(errno, std::generic_category(), "back to the start of " + name());
        }
        std::clearerr(file);
    }
    [[nodiscard]] std::string name() const { return path.string(); }

    // Everything in the file, from its start; afterwards it is written on at its end.
    [[nodiscard]] std::string contents() const {
        std::fflush(file);
        to_start();
        std::string text;
        for (int next = std::getc(file); next != EOF; next = std::getc(file)) {
            text.push_back(static_cast<char>(next));
        }
        std::fseek(file, 0, SEEK_END);
        return text;
    }

private:
    // Another name for every file, in this test program and in any other
    // running beside it.
    static std::filesystem::path unique_path() {
        static const std::uint64_t run =
            std::random_device{}() ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        static std::atomic<unsigned> made{0};
        return std::filesystem::temp_directory_path() /
               ("rozbitek-test-" + std::to_string(run) + "-" + std::to_string(made++));
    }

    std::filesystem::path path;
    std::FILE* file;
};

// Gives the game a console made of strings for as long as it lives: what the
// game writes is kept, and what it reads is typed beforehand. Afterwards the
// real console is back, as good as new.
class StringConsole {
public:
    explicit StringConsole(const std::string& replies = {}) { type(replies); }

    ~StringConsole() { console::use(); }

    StringConsole(const StringConsole&) = delete;
    StringConsole& operator=(const StringConsole&) = delete;
    StringConsole(StringConsole&&) = delete;
    StringConsole& operator=(StringConsole&&) = delete;

    // The replies the game will read, from the first, on a console that has not failed.
    void type(const std::string& replies) {
        input = std::make_unique<ScratchFile>();
        std::fwrite(replies.data(), 1, replies.size(), input->get());
        input->to_start();
        console::use(input->get(), output->get(), errors.get());
    }

    [[nodiscard]] std::string written() const { return output->contents(); }
    [[nodiscard]] std::string told() const { return errors.contents(); }
    // How many characters of the replies the game has read.
    [[nodiscard]] long read() const { return std::ftell(input->get()); }

    // Starts what the game writes afresh, the replies read so far staying read.
    void forget_written() {
        output = std::make_unique<ScratchFile>();
        console::use(input->get(), output->get(), errors.get());
    }

    // Puts the game's texts on another stream, keeping its replies.
    void write_to(std::FILE* texts) { console::use(input->get(), texts, errors.get()); }

private:
    std::unique_ptr<ScratchFile> input;
    std::unique_ptr<ScratchFile> output = std::make_unique<ScratchFile>();
    ScratchFile errors;
};
