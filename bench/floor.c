/*
 * The least any implementation of the game can do: it reads the same replies
 * and writes the same bytes as the game, with exactly one write(2) a line, the
 * prompt counting as one. Nothing else is spent: input is read in large
 * blocks, every text is ready-made and numbers are formatted by hand. It plays
 * only what play can reach: metal stays 0 and health at its ceiling, so the
 * ship and the losing rows never come up. Its texts are the game's, taken from
 * the transcripts when it is built (floor_texts.h).
 *
 * Built with FLOOR_STDIO, it is the least a program on the C library's
 * streams can do: each line written with fwrite and flushed, every failure
 * noticed, each reply read a character at a time with getc, as the game's
 * console does.
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "floor_texts.h"

#define COUNT(texts) (sizeof(texts) / sizeof(texts[0]))

#ifdef FLOOR_STDIO

/* Every failure noticed, as the game must: a short write, a failed flush,
 * and the stream's error flag, which alone tells of a line a terminal's
 * stream lost inside fwrite. */
static void put(const char* text, size_t size) {
    if (fwrite(text, 1, size, stdout) != size || fflush(stdout) != 0 || ferror(stdout)) {
        exit(1);
    }
}

/* The next character of the replies, or -1 at their end. */
static int next(void) { return getc(stdin); }

/* Leaves a character to be read next. */
static void give_back(int c) {
    if (c >= 0) {
        ungetc(c, stdin);
    }
}

#else

static void put(const char* text, size_t size) {
    while (size > 0) {
        ssize_t written = write(1, text, size);
        if (written < 0) {
            exit(1);
        }
        text += written;
        size -= (size_t)written;
    }
}

static char input[1 << 16];
static size_t input_size;
static size_t input_at;
static int input_ended;

static int next(void) {
    if (input_at == input_size) {
        ssize_t got = input_ended ? 0 : read(0, input, sizeof input);
        if (got <= 0) {
            input_ended = 1;
            return -1;
        }
        input_size = (size_t)got;
        input_at = 0;
    }
    return (unsigned char)input[input_at++];
}

static void give_back(int c) {
    if (c >= 0) {
        --input_at;
    }
}

#endif

static int is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/* Once a read fails (end of input, a number out of range) none succeeds again. */
static int stream_failed;
static int stream_at_end;

/* The formatted extraction of an int: 0 when no number can be read. */
static int read_choice(void) {
    if (stream_failed || stream_at_end) {
        stream_failed = 1;
        return 0;
    }
    int c = next();
    while (c >= 0 && is_blank(c)) {
        c = next();
    }
    if (c < 0) {
        stream_failed = 1;
        return 0;
    }
    int negative = 0;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = next();
    }
    if (c < '0' || c > '9') {
        give_back(c);
        stream_failed = 1;
        return 0;
    }
    long long value = 0;
    int overflow = 0;
    while (c >= '0' && c <= '9') {
        if (!overflow) {
            value = value * 10 + (c - '0');
            overflow = value > (long long)INT_MAX + 1;
        }
        c = next();
    }
    if (c < 0) {
        stream_at_end = 1;
    } else {
        give_back(c);
    }
    if (negative) {
        value = -value;
    }
    if (overflow || value > INT_MAX || value < INT_MIN) {
        stream_failed = 1;
        return negative ? INT_MIN : INT_MAX;
    }
    return (int)value;
}

static void put_all(const struct text* texts, size_t count) {
    for (size_t at = 0; at < count; ++at) {
        put(texts[at].bytes, texts[at].size);
    }
}

static void put_oxygen_line(long long oxygen) {
    char line[256];
    char digits[24];
    size_t count = 0;
    unsigned long long magnitude =
        oxygen < 0 ? 0ULL - (unsigned long long)oxygen : (unsigned long long)oxygen;
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    size_t size = oxygen_line[0].size;
    memcpy(line, oxygen_line[0].bytes, size);
    if (oxygen < 0) {
        line[size++] = '-';
    }
    while (count > 0) {
        line[size++] = digits[--count];
    }
    memcpy(line + size, oxygen_line[1].bytes, oxygen_line[1].size);
    put(line, size + oxygen_line[1].size);
}

int main(void) {
    put_all(introduction, COUNT(introduction));
    long long oxygen = 100;
    for (;;) {
        put_all(menu, COUNT(menu));
        switch (read_choice()) {
        case 0:
            put_all(farewell, COUNT(farewell));
            return 0;
        case 1:
            put_all(report_before_oxygen, COUNT(report_before_oxygen));
            put_oxygen_line(oxygen);
            put_all(report_after_oxygen, COUNT(report_after_oxygen));
            break;
        case 2:
            put_all(rest, COUNT(rest));
            oxygen = oxygen - 2 < INT_MIN ? INT_MIN : oxygen - 2;
            break;
        case 4:
            put_all(refusal, COUNT(refusal));
            break;
        default:
            break;
        }
    }
}
