#pragma once

// Turns fuzzer bytes into a text: mostly UTF-8, sometimes raw UTF-16 so that
// lone surrogates and other odd code units reach the parsers too.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

struct Input {
    QString text;
    std::uint8_t selector = 0;
};

inline Input inputFrom(const std::uint8_t *data, std::size_t size)
{
    Input input;
    if (size == 0)
        return input;
    input.selector = data[0];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;
    if (input.selector & 1) {
        input.text = QString(reinterpret_cast<const QChar *>(bytes), qsizetype(length / 2));
    } else {
        input.text = QString::fromUtf8(bytes, qsizetype(length));
    }
    return input;
}

[[noreturn]] inline void fail(const char *what)
{
    fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

} // namespace fuzzing
