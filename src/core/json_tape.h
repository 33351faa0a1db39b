#pragma once

// What the files of the JSON reader share: the form a parsed body takes (its
// tape) and the small helpers that read it. Internal to core/json_*.cpp (the
// rest of the program goes through core/json.h); the files that include it
// are compiled by themselves, so its macros meet no other file.

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// How a body is read. simdjson's first stage finds, with SIMD instructions,
// every structural character outside strings ({ } [ ] : ,) and the first
// byte of every other value (the opening quote of a string, the first
// character of a number or literal), and checks on the way that the whole
// text is valid UTF-8 and that no string holds a raw control character.
// Our second stage walks that index once: it checks the grammar (literals,
// number syntax, escapes, nesting up to kMaxJsonDepth, nothing after the
// value, no object writing one key twice) and writes a tape, one 64-bit word
// per value and per key, in document order. Nothing is converted on the
// way: numbers are read from the text when a reader asks for them, and
// strings stay in the text, except the few written with escapes, which are
// decoded once into a buffer of the document.
//
// A tape word's top byte is its kind ('{', '[', '"', 'l' for integers, 'u'
// for integers above the signed 64-bit range, 'd' for reals, 't', 'f', 'n').
// - Objects and arrays: in the low 32 bits, the position just past their
//   last member or element (a member is its key's word followed by its
//   value); in the next 24 bits, their count (saturated).
// - Strings and numbers: in the low 28 bits, their offset; in the next 27
//   bits, their length in bytes; bit 55 set when a string's bytes are in the
//   decoded buffer rather than the text.
struct core::JsonDocument::Data {
    // The body, shared with the caller's array (both are immutable from now
    // on: a change on the caller's side copies theirs).
    QByteArray bytes;
    // The JSON text inside `bytes`, after a byte order mark.
    const char *text = nullptr;
    std::size_t length = 0;
    std::unique_ptr<std::uint64_t[]> tape;
    std::size_t tapeCapacity = 0;
    // Strings written with escapes, decoded.
    std::string unescaped;

    Data() = default;
    Data(const Data &) = delete;
    Data &operator=(const Data &) = delete;
    // Hands the tape to the next parse (see SpareTape).
    ~Data();
};

// The small helpers below run for every key and value a record reads:
// they are kept inline in the loops that call them.
#define JSON_INLINE [[gnu::always_inline]] inline

// The per-thread tables of the reader are read for every text and object of
// a document. The library is linked, never loaded late, so on ELF systems its
// thread-local data sits in the static block and is reached without a call
// per access.
#if defined(__ELF__)
#define JSON_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))
#else
#define JSON_THREAD_LOCAL thread_local
#endif

namespace core {

namespace json_tape {

using Data = JsonDocument::Data;

inline constexpr unsigned kKindShift = 56;
inline constexpr std::uint64_t kEscapedBit = std::uint64_t(1) << 55;
inline constexpr unsigned kLengthShift = 28;
inline constexpr std::uint64_t kOffsetMask = (std::uint64_t(1) << kLengthShift) - 1;
inline constexpr std::uint64_t kLengthMask = (std::uint64_t(1) << 27) - 1;
inline constexpr std::uint32_t kCountMask = 0xFFFFFF;
static_assert(std::uint64_t(kMaxJsonBytes) <= kLengthMask, "a text's offsets must fit a tape word");

JSON_INLINE const Data &dataOf(const void *document)
{
    return *static_cast<const Data *>(document);
}

JSON_INLINE char wordKind(const Data &d, std::size_t index)
{
    return char(d.tape[index] >> kKindShift);
}

inline constexpr std::uint64_t tapeWord(char kind)
{
    return std::uint64_t(std::uint8_t(kind)) << kKindShift;
}

inline constexpr std::array<JsonKind, 256> kindsOfWords = [] {
    std::array<JsonKind, 256> kinds{};
    kinds.fill(JsonKind::Null);
    kinds['{'] = JsonKind::Object;
    kinds['['] = JsonKind::Array;
    kinds['"'] = JsonKind::String;
    kinds['l'] = JsonKind::Integer;
    kinds['u'] = JsonKind::Unsigned;
    kinds['d'] = JsonKind::Real;
    kinds['t'] = JsonKind::Boolean;
    kinds['f'] = JsonKind::Boolean;
    return kinds;
}();

JSON_INLINE JsonKind kindOfWord(char kind)
{
    return kindsOfWords[std::uint8_t(kind)];
}

// The position after the value at `index`.
JSON_INLINE std::size_t after(const Data &d, std::size_t index)
{
    const std::uint64_t word = d.tape[index];
    const char kind = char(word >> kKindShift);
    return kind == '{' || kind == '[' ? std::size_t(std::uint32_t(word)) : index + 1;
}

// The position just past the last member or element of the container at `index`.
JSON_INLINE std::size_t endOf(const Data &d, std::size_t index)
{
    return std::size_t(std::uint32_t(d.tape[index]));
}

// The bytes of a string (decoded) or a number (as written).
JSON_INLINE std::string_view bytesOf(const Data &d, std::uint64_t word)
{
    const char *base = (word & kEscapedBit) ? d.unescaped.data() : d.text;
    return std::string_view(base + (word & kOffsetMask), std::size_t((word >> kLengthShift) & kLengthMask));
}

JSON_INLINE std::string_view stringAt(const Data &d, std::size_t index)
{
    return bytesOf(d, d.tape[index]);
}

JSON_INLINE std::uint64_t load64(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

JSON_INLINE std::uint32_t load32(const char *p)
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether n bytes at a and b are equal. Keys and most values are a few
// dozen bytes: word loads (the last one overlapping) beat a call to memcmp.
// Reads nothing outside [a, a + n) and [b, b + n).
JSON_INLINE bool sameBytes(const char *a, const char *b, std::size_t n)
{
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (load64(a + i) != load64(b + i))
                return false;
        }
        return load64(a + n - 8) == load64(b + n - 8);
    }
    if (n >= 4)
        return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

JSON_INLINE bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

JSON_INLINE bool keyEquals(const Data &d, std::size_t index, std::string_view key)
{
    return sameText(stringAt(d, index), key);
}


JSON_INLINE QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The first and last eight bytes of a text, zero-filled when shorter: two
// such words tell most texts apart without a loop. Texts lie in the body,
// which has no spare bytes after its end: only the text's own bytes are read.
JSON_INLINE std::uint64_t headWord(std::string_view text)
{
    const char *p = text.data();
    const std::size_t n = text.size();
    if (n >= 8)
        return load64(p);
    if (n >= 4) // two overlapping halves; the shared bytes are the same
        return std::uint64_t(load32(p)) | (std::uint64_t(load32(p + n - 4)) << (8 * (n - 4)));
    if (n == 0)
        return 0;
    return std::uint64_t(std::uint8_t(p[0])) | (std::uint64_t(std::uint8_t(p[n / 2])) << (8 * (n / 2)))
         | (std::uint64_t(std::uint8_t(p[n - 1])) << (8 * (n - 1)));
}

JSON_INLINE std::uint64_t tailWord(std::string_view text)
{
    return text.size() > 8 ? load64(text.data() + text.size() - 8) : 0;
}

JSON_INLINE bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The magnitude of an integer the parse found to fit 64 bits (digits only).
JSON_INLINE std::uint64_t digitsValue(const char *p, const char *end)
{
    std::uint64_t value = 0;
    for (; p < end; ++p)
        value = value * 10 + std::uint64_t(*p - '0');
    return value;
}

} // namespace json_tape

// Views into a document, made by the reader's files (the classes' friend).
struct JsonAccess {
    static JsonValue valueAt(const json_tape::Data &d, std::size_t index)
    {
        JsonValue v;
        v._document = &d;
        v._index = index;
        v._kind = json_tape::kindOfWord(json_tape::wordKind(d, index));
        return v;
    }
    static JsonDocument documentOf(std::shared_ptr<const json_tape::Data> data)
    {
        JsonDocument document;
        // The top-level value is the first word of the tape.
        document._root = valueAt(*data, 0);
        document._data = std::move(data);
        return document;
    }
    static JsonIterator iteratorAt(const json_tape::Data &d, std::size_t index, bool members)
    {
        JsonIterator it;
        it._document = &d;
        it._index = index;
        it._members = members;
        return it;
    }
};

} // namespace core
