#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "string_console.h"

// Streams that fail as a console's can. Each lives as long as the object.
//
// One that refuses every write at once, as a closed descriptor does.
class RefusingStream {
public:
    RefusingStream() : stream(std::fopen(named.name().c_str(), "rb")) {}
    ~RefusingStream() { std::fclose(stream); }
    RefusingStream(const RefusingStream&) = delete;
    RefusingStream& operator=(const RefusingStream&) = delete;
    RefusingStream(RefusingStream&&) = delete;
    RefusingStream& operator=(RefusingStream&&) = delete;

    [[nodiscard]] std::FILE* get() const { return stream; }

private:
    // A file that exists, opened for reading only.
    ScratchFile named;
    std::FILE* stream;
};

// Makes every later flush of `stream`, an open file at `path`, fail: its
// descriptor is swapped for one that can only be read, which keeps the
// descriptor's number taken, so that no other file gets it meanwhile.
inline void refuse_flushes(std::FILE* stream, const std::string& path) {
#ifdef _WIN32
    const int readOnly = _open(path.c_str(), _O_RDONLY);
    _dup2(readOnly, _fileno(stream));
    _close(readOnly);
#else
    const int readOnly = open(path.c_str(), O_RDONLY);
    dup2(readOnly, fileno(stream));
    close(readOnly);
#endif
}

// One that takes what is written into its buffer, and fails at every flush.
class FailingFlushStream {
public:
    FailingFlushStream() { refuse_flushes(file.get(), file.name()); }

    [[nodiscard]] std::FILE* get() const { return file.get(); }

private:
    ScratchFile file;
};

#ifndef _WIN32
// Where the C library can make one (POSIX's fmemopen, which Windows' lacks):
// a stream with room for so many characters, which refuses any more, and
// tells no cause for it.
#define ROZBITEK_CRAMPED_STREAM 1
class CrampedStream {
public:
    // The stream writes a terminating zero after its text, which takes room too.
    explicit CrampedStream(std::size_t room)
        : buffer(room + 1), stream(fmemopen(buffer.data(), buffer.size(), "w")) {}
    ~CrampedStream() { std::fclose(stream); }
    CrampedStream(const CrampedStream&) = delete;
    CrampedStream& operator=(const CrampedStream&) = delete;
    CrampedStream(CrampedStream&&) = delete;
    CrampedStream& operator=(CrampedStream&&) = delete;

    [[nodiscard]] std::FILE* get() const { return stream; }

private:
    std::vector<char> buffer;
    std::FILE* stream;
};
#endif
