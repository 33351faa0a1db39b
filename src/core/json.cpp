#include "core/json.h"

#include <QRegularExpression>

// simdjson is a large header: this is the one file of the library that
// includes it. Only its first stage is used here (the structural index and
// the UTF-8 check), through the per-architecture parser it hands out
// (simdjson::internal::dom_parser_implementation, as its own document
// parser and stream reader call it in 3.0); the second stage below is our
// own. That interface is the library's internal one: check it again when
// moving to another major version.
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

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

namespace core {

namespace {

using Data = JsonDocument::Data;

constexpr unsigned kKindShift = 56;
constexpr std::uint64_t kEscapedBit = std::uint64_t(1) << 55;
constexpr unsigned kLengthShift = 28;
constexpr std::uint64_t kOffsetMask = (std::uint64_t(1) << kLengthShift) - 1;
constexpr std::uint64_t kLengthMask = (std::uint64_t(1) << 27) - 1;
constexpr std::uint32_t kCountMask = 0xFFFFFF;
static_assert(std::uint64_t(kMaxJsonBytes) <= kLengthMask, "a text's offsets must fit a tape word");

// Bodies up to this size are indexed by one first stage kept for the
// thread; larger ones get one of their own, so its buffers do not stay
// allocated.
constexpr std::size_t kReusedParserBytes = 4 * 1024 * 1024;

// The small helpers below run for every key and value a record reads:
// they are kept inline in the loops that call them.
#define JSON_INLINE [[gnu::always_inline]] inline

// The per-thread tables below are read for every text and object of a
// document. The library is linked, never loaded late, so on ELF systems its
// thread-local data sits in the static block and is reached without a call
// per access.
#if defined(__ELF__)
#define JSON_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))
#else
#define JSON_THREAD_LOCAL thread_local
#endif

JSON_INLINE const Data &dataOf(const void *document)
{
    return *static_cast<const Data *>(document);
}

JSON_INLINE char wordKind(const Data &d, std::size_t index)
{
    return char(d.tape[index] >> kKindShift);
}

constexpr std::uint64_t tapeWord(char kind)
{
    return std::uint64_t(std::uint8_t(kind)) << kKindShift;
}

constexpr std::array<JsonKind, 256> kindsOfWords = [] {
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

std::string errorMessage(const QString &path, const QString &expected, const QString &found)
{
    const QString where = path.isEmpty() ? QStringLiteral("top-level JSON value")
                                         : QStringLiteral("JSON key \"%1\"").arg(path);
    return QStringLiteral("%1: expected %2, found %3").arg(where, expected, found).toStdString();
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString realText(double d)
{
    // Below 2^53 every integral double is exact, so "42.0" prints as "42".
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(d));
    return QString::fromStdString(Json(d).dump());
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

// ---- Numbers, read from the text --------------------------------------------------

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

std::int64_t integerOf(std::string_view text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::uint64_t magnitude = digitsValue(text.data() + negative, text.data() + text.size());
    // Two's complement: -2^63 is its own negation.
    return std::int64_t(negative ? std::uint64_t(0) - magnitude : magnitude);
}

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A JSON number's value, correctly rounded. Most reals the server sends
// (prices, "2500.0") have few digits: their digits and their power of ten
// are exact doubles, and one multiplication or division rounds once
// (Clinger's fast path). Any other goes to std::from_chars. A real too small
// for a double is a zero of its sign; one too large never passes the parse.
double realOf(std::string_view text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    std::uint64_t mantissa = 0;
    int significant = 0;
    int scale = 0;
    bool exact = true;
    for (; p < end && isDigit(*p); ++p) {
        if (mantissa != 0 || *p != '0') {
            exact &= ++significant <= 19;
            mantissa = mantissa * 10 + std::uint64_t(*p - '0');
        }
    }
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p) {
            --scale;
            if (mantissa != 0 || *p != '0') {
                exact &= ++significant <= 19;
                mantissa = mantissa * 10 + std::uint64_t(*p - '0');
            }
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p < end && *p == '-';
        p += p < end && (*p == '-' || *p == '+');
        int exponent = 0;
        for (; p < end && isDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 100000);
        scale += negativeExponent ? -exponent : exponent;
    }
    if (exact && mantissa == 0)
        return negative ? -0.0 : 0.0;
    if (exact && mantissa <= (std::uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
        double value = double(mantissa);
        value = scale < 0 ? value / kExactPowersOfTen[-scale] : value * kExactPowersOfTen[scale];
        return negative ? -value : value;
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    if (result.ec == std::errc())
        return value;
    // Out of range: only a tiny magnitude gets here.
    return negative ? -0.0 : 0.0;
}

// Whether a real's value is finite as a double. The parse refuses reals
// beyond the double range; tiny ones read as zero.
bool realIsFinite(std::string_view text, std::size_t integerDigits, bool hasExponent, const char *exponentDigits)
{
    if (!hasExponent)
        return integerDigits <= 308;
    const char *end = text.data() + text.size();
    const bool negativeExponent = exponentDigits[-1] == '-';
    long exponent = 0;
    for (const char *p = exponentDigits; p < end; ++p)
        exponent = std::min(exponent * 10 + long(*p - '0'), 100000L);
    if (negativeExponent || long(integerDigits) + exponent <= 300)
        return true;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    if (result.ec == std::errc())
        return std::isfinite(value);
    // Out of range either way: too large when its first significant digit
    // sits above the units, too small (zero) otherwise.
    const char *p = text.data() + (text[0] == '-');
    long magnitude = long(integerDigits);
    if (*p == '0') {
        magnitude = 0;
        for (p += 2; p < end && *p == '0'; ++p)
            --magnitude;
    }
    return magnitude + exponent <= 0;
}

} // namespace

namespace {

// ---- Duplicate keys ----------------------------------------------------------------

// Whether the object whose members lie at [first, end) of the tape writes one
// key twice. Which of the two values a reader sees would then depend on the
// order it reads its keys in, so such a body is refused as a whole. The keys
// go into a small hash table reused from object to object.
bool hasDuplicateKey(const Data &d, std::size_t first, std::size_t end, std::size_t members)
{
    struct Slot {
        std::uint32_t generation = 0;
        std::uint32_t keyIndex = 0;
        std::uint64_t hash = 0;
    };
    // Tables of ordinary objects are kept for the thread; a huge object gets
    // one of its own, freed at the end.
    constexpr std::size_t keptCapacity = 4096;
    JSON_THREAD_LOCAL std::vector<Slot> kept(keptCapacity);
    JSON_THREAD_LOCAL std::uint32_t generation = 0;
    std::size_t capacity = 16;
    while (capacity < members * 2)
        capacity *= 2;
    std::vector<Slot> huge;
    if (capacity > keptCapacity)
        huge.assign(capacity, Slot());
    std::vector<Slot> &table = capacity > keptCapacity ? huge : kept;
    if (++generation == 0) {
        std::fill(kept.begin(), kept.end(), Slot());
        generation = 1;
    }
    const std::uint32_t current = capacity > keptCapacity ? 1 : generation;
    const std::size_t mask = capacity - 1;
    for (std::size_t k = first; k < end; k = after(d, k + 1)) {
        const std::string_view key = stringAt(d, k);
        std::uint64_t hash = (headWord(key) ^ 0x9E3779B97F4A7C15ull ^ key.size()) * 0xFF51AFD7ED558CCDull;
        hash = (hash ^ tailWord(key)) * 0xC4CEB9FE1A85EC53ull;
        hash ^= hash >> 29;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            Slot &s = table[slot];
            if (s.generation != current) {
                s = Slot{current, std::uint32_t(k), hash};
                break;
            }
            if (s.hash == hash && sameText(stringAt(d, s.keyIndex), key))
                return true;
        }
    }
    return false;
}

// ---- The second stage ----------------------------------------------------------------

// Blanks between tokens (JSON's four).
JSON_INLINE bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Bytes that may follow a number or a literal: blanks and structural characters.
constexpr std::array<bool, 256> kTokenEnds = [] {
    std::array<bool, 256> ends{};
    for (const char c : {' ', '\n', '\r', '\t', ',', ':', '[', ']', '{', '}'})
        ends[std::uint8_t(c)] = true;
    return ends;
}();

JSON_INLINE int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at p (before end); -1 when they are not.
int hex4(const char *p, const char *end)
{
    if (end - p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void appendUtf8(std::string &out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// Decodes the bytes of a string written with escapes (between its quotes)
// onto `out`. False for an unknown escape, a \u without four hex digits, and
// a surrogate escape that is not half of a pair. The text itself was found
// to be valid UTF-8 by the first stage.
[[gnu::noinline]] bool unescapeInto(std::string &out, const char *p, const char *end)
{
    while (p < end) {
        const char *slash = static_cast<const char *>(std::memchr(p, '\\', std::size_t(end - p)));
        if (!slash) {
            out.append(p, end);
            return true;
        }
        out.append(p, slash);
        if (end - slash < 2)
            return false;
        p = slash + 2;
        switch (slash[1]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            int codePoint = hex4(p, end);
            if (codePoint < 0)
                return false;
            p += 4;
            if (codePoint >= 0xD800 && codePoint < 0xDC00) {
                // A high surrogate: the low half must follow at once.
                if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
                    return false;
                const int low = hex4(p + 2, end);
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
                p += 6;
            } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
                return false;
            }
            appendUtf8(out, std::uint32_t(codePoint));
            break;
        }
        default: return false;
        }
    }
    return true;
}

// Tokens of one body, read by the second stage. Each function gets the text
// and its length as values: kept in registers, they need no reload after
// each write to the tape.
struct Text {
    const char *bytes;
    std::size_t length;

    JSON_INLINE bool endsToken(std::size_t at) const
    {
        return at == length || kTokenEnds[std::uint8_t(bytes[at])];
    }
};

// The tape word of a literal at `at`; 0 when the bytes there are not it.
JSON_INLINE std::uint64_t literalWord(Text text, std::size_t at, const char *word, std::size_t size, char kind)
{
    if (text.length - at < size || std::memcmp(text.bytes + at, word, size) != 0 || !text.endsToken(at + size))
        return 0;
    return tapeWord(kind);
}

// The tape word of the number at `at`: its grammar checked, integers
// classed by range (and refused beyond 64 bits), reals refused beyond the
// double range. 0 when it is not a valid number.
std::uint64_t numberWord(Text text, std::size_t at)
{
    const char *const start = text.bytes + at;
    const char *const end = text.bytes + text.length;
    const char *p = start;
    const bool negative = *p == '-';
    p += negative;
    const char *const digits = p;
    while (p < end && isDigit(*p))
        ++p;
    const std::size_t integerDigits = std::size_t(p - digits);
    if (integerDigits == 0 || (*digits == '0' && integerDigits > 1))
        return 0;
    bool real = false;
    bool hasExponent = false;
    const char *exponentDigits = nullptr;
    if (p < end && *p == '.') {
        real = true;
        const char *fraction = ++p;
        while (p < end && isDigit(*p))
            ++p;
        if (p == fraction)
            return 0;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        real = hasExponent = true;
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        exponentDigits = p;
        while (p < end && isDigit(*p))
            ++p;
        if (p == exponentDigits)
            return 0;
    }
    const std::size_t size = std::size_t(p - start);
    if (!text.endsToken(at + size))
        return 0;
    const std::uint64_t span = (std::uint64_t(size) << kLengthShift) | at;
    if (real) {
        if (!realIsFinite(std::string_view(start, size), integerDigits, hasExponent, exponentDigits))
            return 0;
        return tapeWord('d') | span;
    }
    if (integerDigits <= 18)
        return tapeWord('l') | span;
    // 19 or 20 digits: above the signed range, below 2^64, or beyond.
    if (integerDigits > 20)
        return 0;
    std::uint64_t value = 0;
    for (const char *q = digits; q < p; ++q) {
        if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, std::uint64_t(*q - '0'), &value))
            return 0;
    }
    constexpr std::uint64_t signedMax = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (negative)
        return value <= signedMax + 1 ? tapeWord('l') | span : 0;
    return (value <= signedMax ? tapeWord('l') : tapeWord('u')) | span;
}

// Where the backslashes of the text are, found a little ahead of the walk
// (in pieces, so the bytes are still in cache when the walk reads them).
// There is no backslash between the string being read and `next`; `next`
// is a backslash when it is before `scanned`, the end of the bytes searched
// so far.
struct Backslashes {
    const char *next;
    const char *scanned;
};

// The tape word of a string from `first` to its closing quote at `close`
// that does not close before the next backslash known: the search goes on,
// and a string written with escapes is decoded onto `unescaped`. 0 when an
// escape is not valid.
[[gnu::noinline]] std::uint64_t stringPastBackslash(Text text, std::size_t first, std::size_t close,
                                                    std::string &unescaped, Backslashes &backslashes)
{
    constexpr std::size_t piece = 16 * 1024;
    const char *const closeAt = text.bytes + close;
    while (backslashes.next == backslashes.scanned && backslashes.scanned < closeAt) {
        const char *const to = text.bytes + std::min(text.length, close + piece);
        const void *found = std::memchr(backslashes.scanned, '\\', std::size_t(to - backslashes.scanned));
        backslashes.next = found ? static_cast<const char *>(found) : to;
        backslashes.scanned = to;
    }
    if (backslashes.next >= closeAt)
        return tapeWord('"') | (std::uint64_t(close - first) << kLengthShift) | first;
    if (backslashes.next < text.bytes + first) // cannot happen: a backslash outside strings stops the walk
        return 0;
    const std::size_t offset = unescaped.size();
    if (!unescapeInto(unescaped, text.bytes + first, closeAt))
        return 0;
    // The first backslash after the string.
    const char *const after = closeAt + 1;
    if (after < backslashes.scanned) {
        const void *found = std::memchr(after, '\\', std::size_t(backslashes.scanned - after));
        backslashes.next = found ? static_cast<const char *>(found) : backslashes.scanned;
    } else {
        backslashes.next = backslashes.scanned = after;
    }
    return tapeWord('"') | kEscapedBit | (std::uint64_t(unescaped.size() - offset) << kLengthShift) | offset;
}

// The tape word of the string whose opening quote is at `open`; the next
// indexed character (or the end) is at `next`. The closing quote is the last
// byte before `next` that is not a blank: anything else after the string
// would have been indexed by the first stage. A string that closes before
// the next backslash has no escapes. 0 when the string is not valid.
JSON_INLINE std::uint64_t stringWord(Text text, std::size_t open, std::size_t next, std::string &unescaped,
                                     Backslashes &backslashes)
{
    std::size_t close = next - 1;
    if (text.bytes[close] != '"') {
        while (close > open && isBlank(text.bytes[close]))
            --close;
        if (text.bytes[close] != '"')
            return 0;
    }
    if (close <= open)
        return 0;
    const std::size_t first = open + 1;
    if (backslashes.next >= text.bytes + close)
        return tapeWord('"') | (std::uint64_t(close - first) << kLengthShift) | first;
    return stringPastBackslash(text, first, close, unescaped, backslashes);
}

// One key of a shape, ready to be compared with the keys of the next record:
// its first sixteen bytes (masked to its length) and the masks, its length
// (a length no key word has when the key was written with escapes, so such a
// key never matches) and its bytes for the part past sixteen.
struct ShapeKey {
    std::uint64_t head[2];
    std::uint64_t mask[2];
    std::uint64_t size;
    const char *bytes;
};

// A length no key word holds: shapes end with it, and keys written with
// escapes carry it.
constexpr std::uint64_t kNoKeySize = ~std::uint64_t(0);

// The key lists of the last objects found clean, one per depth: the keys of
// the last object with more than one member at that depth, followed by an
// end mark that no key matches. The records of a page repeat the keys of the
// record before, in the same order, and an object whose keys are those of a
// clean object is clean too; only other objects go through the hash table.
// They are views into the document being parsed, dropped at the start of the
// next parse.
struct Shapes {
    std::vector<ShapeKey> keys[kMaxJsonDepth + 1];
    int used = 0;

    void clear()
    {
        for (int depth = 0; depth < used; ++depth)
            keys[depth].clear();
        used = 0;
    }
};

Shapes &threadShapes()
{
    JSON_THREAD_LOCAL std::unique_ptr<Shapes> shapes;
    if (!shapes)
        shapes = std::make_unique<Shapes>();
    return *shapes;
}

// The masks keeping the first n (0 to 16) bytes of two little-endian words.
constexpr auto kHeadMasks = [] {
    std::array<std::array<std::uint64_t, 2>, 17> m{};
    for (std::size_t n = 0; n <= 16; ++n) {
        const std::size_t low = std::min<std::size_t>(n, 8);
        const std::size_t high = n - low;
        m[n][0] = low == 8 ? ~0ull : (std::uint64_t(1) << (8 * low)) - 1;
        m[n][1] = high == 8 ? ~0ull : (std::uint64_t(1) << (8 * high)) - 1;
    }
    return m;
}();

// The first n bytes at p, as two words padded with zeros; reads nothing
// outside [p, end).
JSON_INLINE void headWords(const char *p, std::size_t n, const char *end, std::uint64_t out[2])
{
    char buffer[16] = {};
    std::memcpy(buffer, p, std::min<std::size_t>({n, 16, std::size_t(end - p)}));
    out[0] = load64(buffer);
    out[1] = load64(buffer + 8);
}

// The shape entry of the key of tape word `word`.
ShapeKey shapeKeyOf(Text text, std::uint64_t word)
{
    ShapeKey key{};
    const std::size_t size = std::size_t((word >> kLengthShift) & kLengthMask);
    key.bytes = text.bytes + (word & kOffsetMask);
    if (word & kEscapedBit) {
        key.size = kNoKeySize;
        return key;
    }
    key.size = size;
    const std::size_t n = std::min<std::size_t>(size, 16);
    key.mask[0] = kHeadMasks[n][0];
    key.mask[1] = kHeadMasks[n][1];
    headWords(key.bytes, n, text.bytes + text.length, key.head);
    return key;
}

// Whether the key of tape word `word` is the shape's key `expected`. Keys
// of up to sixteen bytes, with sixteen bytes of text from their start, are
// two loads and a compare each.
JSON_INLINE bool isShapeKey(Text text, const ShapeKey &expected, std::uint64_t word)
{
    // The length with the escape bit above it: a key with escapes never
    // equals a shape's length.
    const std::uint64_t size = (word >> kLengthShift) & ((kLengthMask << 1) | 1);
    if (size != expected.size)
        return false;
    const std::size_t offset = std::size_t(word & kOffsetMask);
    const char *const p = text.bytes + offset;
    if (offset + 16 > text.length) [[unlikely]]
        return sameBytes(p, expected.bytes, size);
    if ((((load64(p) & expected.mask[0]) ^ expected.head[0]) | ((load64(p + 8) & expected.mask[1]) ^ expected.head[1]))
        != 0)
        return false;
    return size <= 16 || sameBytes(p + 16, expected.bytes + 16, size - 16);
}

// The second stage over the first stage's index of `d`'s text: `count`
// positions, followed by one more that holds the text's length (where the
// body's terminating NUL sits, which no check accepts). True when the text
// is one valid JSON value; the tape is then written.
bool walk(Data &d, std::uint32_t *structurals, std::uint32_t count)
{
    // The state of the innermost open container is kept in locals; a
    // container opening inside it saves it in the stack until it closes.
    struct Frame {
        std::uint32_t word;    // the container's own tape word
        std::uint32_t members; // members or elements so far
        bool object;
        bool likeShape;           // the keys so far are those of the depth's shape
        const ShapeKey *expected; // the shape's key the next key is compared with
    };
    static constexpr ShapeKey noShape{{}, {}, kNoKeySize, nullptr};
    const Text text{d.text, d.length};
    const char *const bytes = d.text;
    const std::uint32_t *s = structurals;
    // stack[0] stands for the top level; containers open from stack[1] on.
    Frame stack[kMaxJsonDepth + 1];
    Frame *top = stack;
    Frame *const deepest = stack + kMaxJsonDepth;
    Shapes &shapes = threadShapes();
    shapes.clear();
    std::uint64_t *const tape = d.tape.get();
    std::uint32_t t = 0;
    std::uint32_t i = 0;
    std::size_t at = 0;
    std::uint64_t word = 0;
    Backslashes backslashes{bytes, bytes};
    Frame open{0, 0, false, false, &noShape};

value:
    at = s[i++];
    // Most values of a record are strings: they are told apart before the
    // table of the other characters.
    if (bytes[at] == '"') [[likely]] {
        word = stringWord(text, at, s[i], d.unescaped, backslashes);
        if (word == 0)
            return false;
        tape[t++] = word;
        goto afterValue;
    }
    switch (bytes[at]) {
    case '{': {
        if (top == deepest)
            return false;
        *top++ = open;
        const std::vector<ShapeKey> &shape = shapes.keys[top - stack];
        open = Frame{t, 0, true, true, shape.empty() ? &noShape : shape.data()};
        tape[t++] = tapeWord('{');
        if (bytes[s[i]] == '}') {
            ++i;
            goto closeContainer;
        }
        goto key;
    }
    case '[':
        if (top == deepest)
            return false;
        *top++ = open;
        open = Frame{t, 0, false, false, &noShape};
        tape[t++] = tapeWord('[');
        if (bytes[s[i]] == ']') {
            ++i;
            goto closeContainer;
        }
        goto value;
    case 't': word = literalWord(text, at, "true", 4, 't'); break;
    case 'f': word = literalWord(text, at, "false", 5, 'f'); break;
    case 'n': word = literalWord(text, at, "null", 4, 'n'); break;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        // Most numbers of a record are one digit (a status, a kind).
        if (at + 1 < text.length && kTokenEnds[std::uint8_t(bytes[at + 1])]) {
            word = tapeWord('l') | (std::uint64_t(1) << kLengthShift) | at;
            break;
        }
        [[fallthrough]];
    case '-': word = numberWord(text, at); break;
    default: return false;
    }
    if (word == 0)
        return false;
    tape[t++] = word;

afterValue:
    if (top == stack) [[unlikely]]
        return i == count; // nothing may follow the value
    {
        ++open.members;
        const char c = bytes[s[i++]];
        if (c == ',') [[likely]] {
            if (open.object)
                goto key;
            goto value;
        }
        if (c != (open.object ? '}' : ']'))
            return false;
    }

closeContainer:
    // An object whose keys were all those of its depth's shape, in order,
    // stopped at the shape's end mark.
    if (open.object && open.members > 1 && !(open.likeShape && open.expected->size == kNoKeySize)) {
        if (hasDuplicateKey(d, open.word + 1, t, open.members))
            return false;
        const int depth = int(top - stack);
        std::vector<ShapeKey> &shape = shapes.keys[depth];
        shape.clear();
        constexpr std::uint32_t largestShape = 64;
        if (open.members <= largestShape) {
            for (std::size_t k = open.word + 1; k < t; k = after(d, k + 1))
                shape.push_back(shapeKeyOf(text, tape[k]));
            shape.push_back(noShape);
        }
        shapes.used = std::max(shapes.used, depth + 1);
    }
    tape[open.word] |= (std::uint64_t(std::min(open.members, kCountMask)) << 32) | t;
    open = *--top;
    goto afterValue;

key:
    at = s[i++];
    if (bytes[at] != '"')
        return false;
    word = stringWord(text, at, s[i], d.unescaped, backslashes);
    if (word == 0 || bytes[s[i++]] != ':')
        return false;
    if (open.likeShape) {
        open.likeShape = isShapeKey(text, *open.expected, word);
        ++open.expected;
    }
    tape[t++] = word;
    goto value;
}


// ---- Buffers kept between parses ----------------------------------------------------------

// simdjson's first stage for this thread, with room for `length` bytes.
simdjson::internal::dom_parser_implementation *threadFirstStage(std::size_t length)
{
    JSON_THREAD_LOCAL std::unique_ptr<simdjson::internal::dom_parser_implementation> stage;
    if (!stage) {
        if (simdjson::get_active_implementation()->create_dom_parser_implementation(
                std::max<std::size_t>(length, 64 * 1024), std::size_t(kMaxJsonDepth), stage)
            != simdjson::SUCCESS) {
            stage.reset();
            return nullptr;
        }
    }
    if (stage->capacity() < length && stage->set_capacity(length) != simdjson::SUCCESS) {
        stage.reset();
        return nullptr;
    }
    return stage.get();
}

// A tape of a large body is a few megabytes: freeing it after each read and
// asking the allocator again for the next body costs more than the parse
// itself (fresh pages to fault in). The tape of the last document released
// is kept for the next parse that fits it. Documents may be released on any
// thread.
class SpareTape
{
public:
    static SpareTape &instance()
    {
        // Never destroyed: documents held by other statics may be released
        // after the end of main.
        static SpareTape *const spare = new SpareTape;
        return *spare;
    }

    // A tape of at least `words` words, kept or new; false when none can be had.
    bool take(std::size_t words, Data &d)
    {
        if (words >= kSmallestReused) {
            const std::lock_guard<std::mutex> lock(_mutex);
            if (_capacity >= words) {
                d.tape = std::move(_tape);
                d.tapeCapacity = std::exchange(_capacity, 0);
                return true;
            }
        }
        d.tape.reset(new (std::nothrow) std::uint64_t[std::max<std::size_t>(words, 1)]);
        d.tapeCapacity = d.tape ? words : 0;
        return bool(d.tape);
    }

    void give(Data &d)
    {
        if (d.tapeCapacity < kSmallestReused || d.tapeCapacity > kLargestReused)
            return;
        const std::lock_guard<std::mutex> lock(_mutex);
        if (d.tapeCapacity > _capacity) {
            _tape = std::move(d.tape);
            _capacity = d.tapeCapacity;
        }
    }

private:
    static constexpr std::size_t kSmallestReused = 8 * 1024;
    static constexpr std::size_t kLargestReused = kReusedParserBytes;
    std::mutex _mutex;
    std::unique_ptr<std::uint64_t[]> _tape;
    std::size_t _capacity = 0;
};

} // namespace

JsonDocument::Data::~Data()
{
    SpareTape::instance().give(*this);
}

// ---- Documents and values ----------------------------------------------------

struct JsonAccess {
    static JsonValue valueAt(const Data &d, std::size_t index)
    {
        JsonValue v;
        v._document = &d;
        v._index = index;
        v._kind = kindOfWord(wordKind(d, index));
        return v;
    }
    static JsonDocument documentOf(std::shared_ptr<const Data> data)
    {
        JsonDocument document;
        // The top-level value is the first word of the tape.
        document._root = valueAt(*data, 0);
        document._data = std::move(data);
        return document;
    }
    static JsonIterator iteratorAt(const Data &d, std::size_t index, bool members)
    {
        JsonIterator it;
        it._document = &d;
        it._index = index;
        it._members = members;
        return it;
    }
};

JsonValue JsonIterator::operator*() const
{
    const Data &d = dataOf(_document);
    return JsonAccess::valueAt(d, _members ? _index + 1 : _index);
}

std::string_view JsonIterator::key() const
{
    if (!_members)
        return {};
    return stringAt(dataOf(_document), _index);
}

JsonIterator &JsonIterator::operator++()
{
    const Data &d = dataOf(_document);
    _index = after(d, _members ? _index + 1 : _index);
    return *this;
}

bool JsonValue::boolean() const
{
    return _kind == JsonKind::Boolean && wordKind(dataOf(_document), _index) == 't';
}

std::int64_t JsonValue::integer() const
{
    if (_kind != JsonKind::Integer)
        return 0;
    const Data &d = dataOf(_document);
    return integerOf(bytesOf(d, d.tape[_index]));
}

std::uint64_t JsonValue::unsignedInteger() const
{
    if (_kind != JsonKind::Unsigned)
        return 0;
    const Data &d = dataOf(_document);
    const std::string_view digits = bytesOf(d, d.tape[_index]);
    return digitsValue(digits.data(), digits.data() + digits.size());
}

double JsonValue::real() const
{
    switch (_kind) {
    case JsonKind::Integer: return double(integer());
    case JsonKind::Unsigned: return double(unsignedInteger());
    case JsonKind::Real: {
        const Data &d = dataOf(_document);
        return realOf(bytesOf(d, d.tape[_index]));
    }
    default: return 0.0;
    }
}

std::string_view JsonValue::utf8() const
{
    if (_kind != JsonKind::String)
        return {};
    return stringAt(dataOf(_document), _index);
}

namespace {

// The texts of a page repeat: the practice's and the professional's ids on
// every appointment, a patient's name and id on each of theirs, the same
// hours of the day. A small cache per thread hands out the QString already
// built for the same bytes, so a repeat costs a reference count instead of an
// allocation and a conversion, and the records share the text's memory.
//
// An entry keeps its own copy of the bytes, in the same cache line as its
// QString: comparing them touches only the entry, not a string read long
// before (and possibly of a document that is gone). A text seen for the first
// time only leaves its bytes; its QString is kept from the second sighting
// on, so the many texts that never repeat (record ids) cost neither a second
// reference count nor a release. A shared text that was asked for again since
// the last newcomer of its slot stays for one more newcomer, so a run of
// record ids does not push out the names and ids every record repeats.
struct alignas(64) CachedText {
    std::uint8_t size = 0;
    bool askedAgain = false;
    char bytes[38];
    QString text;
};
static_assert(sizeof(CachedText) == 64);

constexpr unsigned kTextCacheBits = 10;
constexpr std::size_t kTextCacheSlots = std::size_t(1) << kTextCacheBits;
// Longer texts (notes, messages) rarely repeat; ids and names fit.
constexpr std::size_t kLongestCachedText = sizeof(CachedText::bytes);

JSON_INLINE std::size_t textSlot(std::string_view bytes)
{
    // Both ends of the text: ids differ in their last characters, names in
    // their first.
    std::uint64_t hash = (headWord(bytes) ^ std::rotl(tailWord(bytes), 29) ^ bytes.size()) * 0x9E3779B97F4A7C15ull;
    hash = (hash ^ (hash >> 31)) * 0xC2B2AE3D27D4EB4Full;
    // The top bits of a product depend on every bit of its factors.
    return std::size_t(hash >> (64 - kTextCacheBits));
}

QString documentText(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > kLongestCachedText)
        return fromUtf8(bytes);
    JSON_THREAD_LOCAL std::unique_ptr<CachedText[]> cache;
    if (!cache)
        cache = std::make_unique<CachedText[]>(kTextCacheSlots);
    CachedText &entry = cache[textSlot(bytes)];
    if (entry.size == bytes.size() && sameBytes(entry.bytes, bytes.data(), bytes.size())) {
        // Seen before: built once, shared from now on.
        if (entry.text.isNull())
            entry.text = fromUtf8(bytes);
        entry.askedAgain = true;
        return entry.text;
    }
    if (entry.askedAgain) {
        entry.askedAgain = false;
        return fromUtf8(bytes);
    }
    entry.size = std::uint8_t(bytes.size());
    std::memcpy(entry.bytes, bytes.data(), bytes.size());
    if (!entry.text.isNull())
        entry.text = QString();
    return fromUtf8(bytes);
}

} // namespace
QString JsonValue::text() const
{
    if (_kind != JsonKind::String)
        return fromUtf8({});
    return documentText(stringAt(dataOf(_document), _index));
}

std::size_t JsonValue::size() const
{
    if (!is_structured())
        return 0;
    const Data &d = dataOf(_document);
    const std::size_t count = std::size_t((d.tape[_index] >> 32) & kCountMask);
    if (count < kCountMask)
        return count;
    // Counts are saturated on the tape: count large containers one by one.
    const JsonRange range = is_object() ? members() : elements();
    std::size_t n = 0;
    for (auto it = range.begin(); it != range.end(); ++it)
        ++n;
    return n;
}

JsonRange JsonValue::elements() const
{
    if (!is_array())
        return JsonRange(JsonIterator(), JsonIterator());
    const Data &d = dataOf(_document);
    return JsonRange(JsonAccess::iteratorAt(d, _index + 1, false), JsonAccess::iteratorAt(d, endOf(d, _index), false));
}

JsonRange JsonValue::members() const
{
    if (!is_object())
        return JsonRange(JsonIterator(), JsonIterator());
    const Data &d = dataOf(_document);
    return JsonRange(JsonAccess::iteratorAt(d, _index + 1, true), JsonAccess::iteratorAt(d, endOf(d, _index), true));
}

JsonValue JsonValue::member(std::string_view key) const
{
    if (!is_object())
        return {};
    const Data &d = dataOf(_document);
    const std::size_t end = endOf(d, _index);
    for (std::size_t k = _index + 1; k < end; k = after(d, k + 1)) {
        if (keyEquals(d, k, key))
            return JsonAccess::valueAt(d, k + 1);
    }
    return {};
}

bool JsonValue::contains(std::string_view key) const
{
    if (!is_object())
        return false;
    const Data &d = dataOf(_document);
    const std::size_t end = endOf(d, _index);
    for (std::size_t k = _index + 1; k < end; k = after(d, k + 1)) {
        if (keyEquals(d, k, key))
            return true;
    }
    return false;
}

Json JsonValue::toJson() const
{
    switch (_kind) {
    case JsonKind::Null: return Json();
    case JsonKind::Boolean: return Json(boolean());
    case JsonKind::Integer: return Json(integer());
    case JsonKind::Unsigned: return Json(unsignedInteger());
    case JsonKind::Real: return Json(real());
    case JsonKind::String: return Json(std::string(utf8()));
    case JsonKind::Array: {
        Json array = Json::array();
        for (const JsonValue item : elements())
            array.push_back(item.toJson());
        return array;
    }
    case JsonKind::Object: {
        Json object = Json::object();
        const JsonRange range = members();
        for (auto it = range.begin(); it != range.end(); ++it) {
            object[std::string(it.key())] = (*it).toJson();
        }
        return object;
    }
    }
    return Json();
}

QByteArray JsonValue::dump() const
{
    return dumpJson(toJson());
}

JsonDocument::JsonDocument() = default;

JsonDocument::JsonDocument(const Json &value)
{
    if (std::optional<JsonDocument> parsed = parse(dumpJson(value)))
        *this = std::move(*parsed);
}

std::optional<JsonDocument> JsonDocument::parse(const QByteArray &bytes)
{
    return parseJsonDocument(bytes);
}

// ---- Parsing and dumping ----------------------------------------------------

std::optional<JsonDocument> parseJsonDocument(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxJsonBytes)
        return std::nullopt;
    auto data = std::make_shared<Data>();
    // The document shares the caller's array; bytes the array does not own
    // (QByteArray::fromRawData) are copied.
    data->bytes = bytes;
    if (!data->bytes.data_ptr().isMutable())
        data->bytes = QByteArray(bytes.constData(), bytes.size());
    // A UTF-8 byte order mark before the text is passed over.
    const std::size_t skipped = data->bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    data->text = data->bytes.constData() + skipped;
    data->length = std::size_t(data->bytes.size()) - skipped;
    if (data->length == 0)
        return std::nullopt;

    // The first stage reads only the text's own bytes (its last block is
    // copied into a buffer of its own), so the body needs no padding.
    std::unique_ptr<simdjson::internal::dom_parser_implementation> ownStage;
    simdjson::internal::dom_parser_implementation *stage = nullptr;
    if (data->length <= kReusedParserBytes) {
        stage = threadFirstStage(data->length);
    } else if (simdjson::get_active_implementation()->create_dom_parser_implementation(
                   data->length, std::size_t(kMaxJsonDepth), ownStage)
               == simdjson::SUCCESS) {
        stage = ownStage.get();
    }
    if (!stage)
        return std::nullopt;
    const auto *text = reinterpret_cast<const std::uint8_t *>(data->text);
    if (stage->stage1(text, data->length, simdjson::stage1_mode::regular) != simdjson::SUCCESS)
        return std::nullopt;
    // Every tape word stands for one indexed character: the index's size
    // bounds the tape's.
    const std::uint32_t count = stage->n_structural_indexes;
    if (!SpareTape::instance().take(count, *data))
        return std::nullopt;
    // The position after the last holds the text's length, the end mark the
    // walk expects; the body's array ends in a NUL there.
    std::uint32_t *const structurals = stage->structural_indexes.get();
    structurals[count] = std::uint32_t(data->length);
    if (data->text[data->length] != '\0' || !walk(*data, structurals, count))
        return std::nullopt;
    return JsonAccess::documentOf(std::move(data));
}

std::optional<Json> parseJson(const QByteArray &bytes)
{
    const std::optional<JsonDocument> document = parseJsonDocument(bytes);
    if (!document)
        return std::nullopt;
    return document->toJson();
}

QByteArray dumpJson(const Json &value)
{
    // Strings built from QString are valid UTF-8; replacing keeps a stray
    // invalid byte from turning into an exception in a send path.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// ---- Errors -----------------------------------------------------------------

JsonTypeError::JsonTypeError(const QString &path, const QString &expected, const QString &found)
    : std::runtime_error(errorMessage(path, expected, found)), _path(path), _expected(expected)
{
}

JsonTypeError JsonTypeError::missing(const QString &path, const QString &expected)
{
    return JsonTypeError(path, expected, QStringLiteral("nothing (missing or null)"));
}

JsonTypeError JsonTypeError::wrongKind(const QString &path, const QString &expected, const JsonValue &found)
{
    return JsonTypeError(path, expected, jsonKindName(found));
}

JsonTypeError JsonTypeError::wrongKind(const QString &path, const QString &expected, const Json &found)
{
    return JsonTypeError(path, expected, jsonKindName(found));
}

JsonFormatError::JsonFormatError(const QString &path, const QString &expected)
    : JsonTypeError(path, expected, QStringLiteral("a string that does not parse as one"))
{
}

QString jsonKindName(const JsonValue &value)
{
    switch (value.kind()) {
    case JsonKind::Null: return QStringLiteral("null");
    case JsonKind::Object: return QStringLiteral("an object");
    case JsonKind::Array: return QStringLiteral("an array");
    case JsonKind::String: return QStringLiteral("a string");
    case JsonKind::Boolean: return QStringLiteral("a boolean");
    case JsonKind::Integer:
    case JsonKind::Unsigned: return QStringLiteral("an integer number");
    case JsonKind::Real: return QStringLiteral("a real number");
    }
    return QStringLiteral("an unreadable value");
}

QString jsonKindName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::object:
        return QStringLiteral("an object");
    case Json::value_t::array:
        return QStringLiteral("an array");
    case Json::value_t::string:
        return QStringLiteral("a string");
    case Json::value_t::boolean:
        return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("an integer number");
    case Json::value_t::number_float:
        return QStringLiteral("a real number");
    case Json::value_t::binary:
        return QStringLiteral("binary data");
    case Json::value_t::discarded:
        break;
    }
    return QStringLiteral("an unreadable value");
}

QString jsonScalarText(const JsonValue &value)
{
    switch (value.kind()) {
    case JsonKind::String: return value.text();
    case JsonKind::Integer: return QString::number(value.integer());
    case JsonKind::Unsigned: return QString::number(value.unsignedInteger());
    case JsonKind::Real: return realText(value.real());
    case JsonKind::Boolean: return value.boolean() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

QString jsonScalarText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string: {
        const auto &text = value.get_ref<const std::string &>();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return realText(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

namespace {

// The ISO-8601 date-time grammar the server's timestamps follow: date, then
// optionally a time, then optionally a zone (only after a time).
const QRegularExpression &isoDateTimePattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
        "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?")));
    return pattern;
}

const QRegularExpression &zoneSuffixPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[+-][0-9]{2}:?[0-9]{2}\\z"));
    return pattern;
}

struct InstantParserSlot {
    InstantParser parser;
    bool commonFormLikeIso = true;
};

InstantParserSlot &instantParserSlot()
{
    static InstantParserSlot slot;
    return slot;
}

// JsonReader reads the common timestamp form itself when the installed
// parser reads it as parseIsoInstant does.
bool commonInstantsReadDirectly()
{
    return instantParserSlot().commonFormLikeIso;
}

} // namespace

// ---- Dates, times of day and instants ------------------------------------------

QString formatInstant(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    const QDateTime utc = instant.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

QString formatDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString formatRecordDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return formatDate(date) + QStringLiteral("T00:00:00.000");
}

QString formatTimeOfDay(const QTime &time)
{
    if (!time.isValid())
        return {};
    return QString::asprintf("%02d:%02d", time.hour(), time.minute());
}

namespace {

// Reads `count` ASCII digits at `at`; -1 when any is missing.
int digitsAt(const QString &text, qsizetype at, int count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.at(at + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool charAt(const QString &text, qsizetype at, char16_t expected)
{
    return at < text.size() && text.at(at).unicode() == expected;
}

enum class CommonForm { No, Yes };

// The shapes nearly every timestamp of the server has ("2025-03-10",
// "2025-03-10T13:00:00", "2025-03-10T13:00:00.1234567Z",
// "2025-03-10T10:00:00-03:00"), read without the regular expression: a page
// of appointments holds thousands. Anything else answers No and goes through
// the full grammar, which reads these shapes to the same fields.
CommonForm scanCommonForm(const QString &text, std::optional<IsoDateTime> &result)
{
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0 || !charAt(text, 4, u'-') || !charAt(text, 7, u'-'))
        return CommonForm::No;
    IsoDateTime parts;
    qsizetype at = 10;
    if (at < text.size()) {
        const int hour = digitsAt(text, 11, 2);
        const int minute = digitsAt(text, 14, 2);
        const int second = digitsAt(text, 17, 2);
        if (!charAt(text, 10, u'T') || hour < 0 || minute < 0 || second < 0 || !charAt(text, 13, u':')
            || !charAt(text, 16, u':'))
            return CommonForm::No;
        parts.hasTime = true;
        parts.hour = hour;
        parts.minute = minute;
        parts.second = second;
        at = 19;
        if (charAt(text, at, u'.')) {
            const qsizetype first = ++at;
            int micro = 0;
            while (at < text.size() && text.at(at).unicode() >= u'0' && text.at(at).unicode() <= u'9') {
                // The server sends up to seven fraction digits; finer than a microsecond is cut.
                if (at - first < 6)
                    micro = micro * 10 + (text.at(at).unicode() - u'0');
                ++at;
            }
            if (at == first)
                return CommonForm::No;
            for (qsizetype n = at - first; n < 6; ++n)
                micro *= 10;
            parts.microsecond = micro;
        }
        if (charAt(text, at, u'Z')) {
            parts.offsetSeconds = 0;
            ++at;
        } else if (charAt(text, at, u'+') || charAt(text, at, u'-')) {
            const int hours = digitsAt(text, at + 1, 2);
            const int minutes = digitsAt(text, at + 4, 2);
            if (hours < 0 || minutes < 0 || !charAt(text, at + 3, u':'))
                return CommonForm::No;
            if (hours > 23 || minutes > 59) {
                result = std::nullopt;
                return at + 6 == text.size() ? CommonForm::Yes : CommonForm::No;
            }
            const int sign = charAt(text, at, u'-') ? -1 : 1;
            parts.offsetSeconds = sign * (hours * 3600 + minutes * 60);
            at += 6;
        }
        if (at != text.size())
            return CommonForm::No;
    }
    parts.date = QDate(year, month, day);
    if (!parts.date.isValid() || parts.hour > 23 || parts.minute > 59 || parts.second > 59)
        result = std::nullopt;
    else
        result = parts;
    return CommonForm::Yes;
}

} // namespace

std::optional<IsoDateTime> parseIsoDateTime(const QString &text)
{
    std::optional<IsoDateTime> common;
    if (scanCommonForm(text, common) == CommonForm::Yes)
        return common;
    const QRegularExpressionMatch m = isoDateTimePattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    IsoDateTime parts;
    parts.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!parts.date.isValid())
        return std::nullopt;
    if (m.hasCaptured(4)) {
        parts.hasTime = true;
        parts.hour = m.captured(4).toInt();
        parts.minute = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
        parts.second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        if (m.hasCaptured(7)) {
            // The server sends up to seven fraction digits; finer than a microsecond is cut.
            parts.microsecond = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toInt();
        }
        if (parts.hour > 23 || parts.minute > 59 || parts.second > 59)
            return std::nullopt;
    }
    if (m.hasCaptured(8)) {
        if (m.hasCaptured(9)) {
            const int hours = m.captured(10).toInt();
            const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
            parts.offsetSeconds = sign * (hours * 3600 + minutes * 60);
        } else {
            parts.offsetSeconds = 0;
        }
    }
    return parts;
}

std::optional<QDateTime> parseIsoInstant(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QString withZone = text;
    if (!text.endsWith(QLatin1Char('Z')) && !zoneSuffixPattern().match(text).hasMatch())
        withZone += QLatin1Char('Z');
    const std::optional<IsoDateTime> parts = parseIsoDateTime(withZone);
    if (!parts || !parts->hasTime || !parts->offsetSeconds)
        return std::nullopt;
    const QTime time(parts->hour, parts->minute, parts->second, parts->microsecond / 1000);
    const QDateTime wall(parts->date, time, Qt::UTC);
    return wall.addSecs(-*parts->offsetSeconds);
}

std::optional<QDate> parseIsoDate(const QString &text)
{
    const std::optional<IsoDateTime> parts = parseIsoDateTime(text);
    if (!parts)
        return std::nullopt;
    return parts->date;
}

std::optional<QTime> parseTimeOfDay(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2}):([0-9]{2})")));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

void setInstantParser(InstantParser parser, bool readsCommonFormLikeIso)
{
    InstantParserSlot &slot = instantParserSlot();
    slot.commonFormLikeIso = !parser || readsCommonFormLikeIso;
    slot.parser = std::move(parser);
}

std::optional<QDateTime> parseInstant(const QString &text)
{
    const InstantParser &parser = instantParserSlot().parser;
    if (parser)
        return parser(text);
    return parseIsoInstant(text);
}

// ---- Timestamps read from the document's bytes ------------------------------------

namespace {

struct CommonTimestamp {
    int year = 0;
    int month = 0;
    int day = 0;
    bool hasTime = false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int offsetSeconds = 0;
};

JSON_INLINE int twoDigits(const char *p)
{
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9')
        return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

bool isLeap(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysIn(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// "2025-03-10" or "2025-03-10T13:00:00" with an optional "." fraction and an
// optional "Z" or ±HH:MM, every field in range, years 1970 to 9999: the
// shapes of nearly every date the server sends. Anything else (other
// spellings, out-of-range fields) answers false and is left to the full
// grammar, which reads these shapes to the same values.
// Eight bytes against a pattern of digits ('0' in `pattern`) and fixed
// characters (any other byte): the digits' values when every byte fits,
// nullopt when one does not. A byte XOR '0' is below 10 exactly for a digit;
// a fixed character XOR itself is 0. Adding 0x76 (0x7F for fixed bytes) sets
// a byte's top bit exactly when it is out of range; a carry out of a bad byte
// can only mark its neighbour bad too.
JSON_INLINE std::optional<std::uint64_t> digitsOf(const char *p, std::uint64_t pattern, std::uint64_t limits)
{
    const std::uint64_t values = load64(p) ^ pattern;
    if (((values + limits) | values) & 0x8080808080808080ull)
        return std::nullopt;
    return values;
}

JSON_INLINE int byteAt(std::uint64_t word, int index)
{
    return int((word >> (8 * index)) & 0xFF);
}

bool readCommonTimestamp(std::string_view text, CommonTimestamp &out)
{
    const std::size_t n = text.size();
    if (n != 10 && n < 19)
        return false;
    const char *p = text.data();
    // "YYYY-MM-" (bytes in memory order, lowest first).
    const std::optional<std::uint64_t> date = digitsOf(p, 0x2D30302D30303030ull, 0x7F76767F76767676ull);
    const int day = twoDigits(p + 8);
    if (!date || day < 0)
        return false;
    out.year = byteAt(*date, 0) * 1000 + byteAt(*date, 1) * 100 + byteAt(*date, 2) * 10 + byteAt(*date, 3);
    out.month = byteAt(*date, 5) * 10 + byteAt(*date, 6);
    out.day = day;
    if (out.year < 1970 || out.month < 1 || out.month > 12 || out.day < 1 || out.day > daysIn(out.year, out.month))
        return false;
    if (n == 10)
        return true;
    // "HH:MM:SS" after the "T".
    const std::optional<std::uint64_t> time = digitsOf(p + 11, 0x30303A30303A3030ull, 0x76767F76767F7676ull);
    if (p[10] != 'T' || !time)
        return false;
    out.hour = byteAt(*time, 0) * 10 + byteAt(*time, 1);
    out.minute = byteAt(*time, 3) * 10 + byteAt(*time, 4);
    out.second = byteAt(*time, 6) * 10 + byteAt(*time, 7);
    if (out.hour > 23 || out.minute > 59 || out.second > 59)
        return false;
    out.hasTime = true;
    std::size_t at = 19;
    if (at < n && p[at] == '.') {
        const std::size_t first = ++at;
        int millis = 0;
        while (at < n && p[at] >= '0' && p[at] <= '9') {
            if (at - first < 3)
                millis = millis * 10 + (p[at] - '0');
            ++at;
        }
        if (at == first)
            return false;
        for (std::size_t digits = at - first; digits < 3; ++digits)
            millis *= 10;
        out.millisecond = millis;
    }
    if (at == n)
        return true;
    if (p[at] == 'Z')
        return at + 1 == n;
    if ((p[at] != '+' && p[at] != '-') || at + 6 != n || p[at + 3] != ':')
        return false;
    const int hours = twoDigits(p + at + 1);
    const int minutes = twoDigits(p + at + 4);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return false;
    out.offsetSeconds = (p[at] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

// Days from 1970-01-01 to a Gregorian date.
qint64 daysSinceEpoch(int year, int month, int day)
{
    const int y = year - (month <= 2);
    const qint64 era = y / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

QDateTime instantOf(const CommonTimestamp &t)
{
    const qint64 seconds = daysSinceEpoch(t.year, t.month, t.day) * 86400 + (t.hour * 60 + t.minute) * 60 + t.second
                         - t.offsetSeconds;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + t.millisecond, Qt::UTC);
}

} // namespace

// ---- Value conversions ------------------------------------------------------------

namespace {

void requireString(const JsonValue &value, const QString &path, const QString &expected)
{
    if (!value.is_string())
        throw JsonTypeError::wrongKind(path, expected, value);
}

} // namespace

void readJsonValue(const JsonValue &value, const QString &path, QString &out)
{
    requireString(value, path, JsonReader::expectedName<QString>());
    out = value.text();
}

void readJsonValue(const JsonValue &value, const QString &path, bool &out)
{
    if (!value.is_boolean())
        throw JsonTypeError::wrongKind(path, JsonReader::expectedName<bool>(), value);
    out = value.boolean();
}

void readJsonValue(const JsonValue &value, const QString &path, qint64 &out)
{
    const QString expected = JsonReader::expectedName<qint64>();
    // Booleans are not numbers: `true` is not the integer 1 here.
    switch (value.kind()) {
    case JsonKind::Integer:
        out = value.integer();
        return;
    case JsonKind::Unsigned: {
        const std::uint64_t u = value.unsignedInteger();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw JsonTypeError(path, expected, QStringLiteral("a number out of the 64-bit range"));
        out = qint64(u);
        return;
    }
    case JsonKind::Real: {
        const double d = value.real();
        if (!std::isfinite(d))
            throw JsonTypeError(path, expected, QStringLiteral("a non-finite number"));
        const double truncated = std::trunc(d);
        // 2^63 is exact as a double; anything at or beyond it does not fit.
        constexpr double limit = 9223372036854775808.0;
        if (truncated >= limit || truncated < -limit)
            throw JsonTypeError(path, expected, QStringLiteral("a number out of the 64-bit range"));
        out = static_cast<qint64>(truncated);
        return;
    }
    default:
        throw JsonTypeError::wrongKind(path, expected, value);
    }
}

void readJsonValue(const JsonValue &value, const QString &path, int &out)
{
    qint64 wide = 0;
    readJsonValue(value, path, wide);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        throw JsonTypeError(path, JsonReader::expectedName<int>(),
                            QStringLiteral("a number out of the 32-bit range"));
    out = int(wide);
}

void readJsonValue(const JsonValue &value, const QString &path, double &out)
{
    if (!value.is_number())
        throw JsonTypeError::wrongKind(path, JsonReader::expectedName<double>(), value);
    out = value.real();
}

void readJsonValue(const JsonValue &value, const QString &path, QDate &out)
{
    const QString expected = JsonReader::expectedName<QDate>();
    requireString(value, path, expected);
    const std::optional<QDate> date = parseIsoDate(value.text());
    if (!date)
        throw JsonFormatError(path, expected);
    out = *date;
}

void readJsonValue(const JsonValue &value, const QString &path, QTime &out)
{
    const QString expected = JsonReader::expectedName<QTime>();
    requireString(value, path, expected);
    const std::optional<QTime> time = parseTimeOfDay(value.text());
    if (!time)
        throw JsonFormatError(path, expected);
    out = *time;
}

void readJsonValue(const JsonValue &value, const QString &path, QDateTime &out)
{
    const QString expected = JsonReader::expectedName<QDateTime>();
    requireString(value, path, expected);
    const std::optional<QDateTime> instant = parseInstant(value.text());
    if (!instant || !instant->isValid())
        throw JsonFormatError(path, expected);
    out = instant->toUTC();
}

void readJsonValue(const JsonValue &value, const QString &path, QStringList &out)
{
    out = readJsonStringList(value, path);
}

void readJsonValue(const JsonValue &value, const QString &, JsonValue &out)
{
    out = value;
}

void readJsonValue(const JsonValue &value, const QString &, Json &out)
{
    out = value.toJson();
}

bool tryReadJsonValue(const JsonValue &value, QString &out)
{
    if (!value.is_string())
        return false;
    out = value.text();
    return true;
}

bool tryReadJsonValue(const JsonValue &value, bool &out)
{
    if (!value.is_boolean())
        return false;
    out = value.boolean();
    return true;
}

bool tryReadJsonValue(const JsonValue &value, qint64 &out)
{
    // Reals (truncated) and out-of-range values take the full conversion.
    if (value.kind() != JsonKind::Integer)
        return false;
    out = value.integer();
    return true;
}

bool tryReadJsonValue(const JsonValue &value, int &out)
{
    if (value.kind() != JsonKind::Integer)
        return false;
    const qint64 wide = value.integer();
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return false;
    out = int(wide);
    return true;
}

bool tryReadJsonValue(const JsonValue &value, double &out)
{
    if (!value.is_number())
        return false;
    out = value.real();
    return true;
}

bool tryReadJsonValue(const JsonValue &value, QDate &out)
{
    if (!value.is_string())
        return false;
    CommonTimestamp common;
    if (readCommonTimestamp(value.utf8(), common)) {
        // 1970-01-01 is Julian day 2440588.
        out = QDate::fromJulianDay(2440588 + daysSinceEpoch(common.year, common.month, common.day));
        return true;
    }
    const std::optional<QDate> date = parseIsoDate(value.text());
    if (!date)
        return false;
    out = *date;
    return true;
}

bool tryReadJsonValue(const JsonValue &value, QDateTime &out)
{
    if (!value.is_string())
        return false;
    CommonTimestamp common;
    if (commonInstantsReadDirectly() && readCommonTimestamp(value.utf8(), common) && common.hasTime) {
        out = instantOf(common);
        return true;
    }
    const std::optional<QDateTime> instant = parseInstant(value.text());
    if (!instant || !instant->isValid())
        return false;
    out = instant->toUTC();
    return true;
}

QString jsonItemPath(const QString &listPath, qsizetype index)
{
    return listPath + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

QStringList readJsonStringList(const JsonValue &array, const QString &path)
{
    if (!array.is_array())
        throw JsonTypeError::wrongKind(path, JsonReader::expectedName<QStringList>(), array);
    QStringList out;
    out.reserve(qsizetype(array.size()));
    qsizetype index = 0;
    for (const JsonValue item : array.elements()) {
        QString text;
        if (!tryReadJsonValue(item, text))
            readJsonValue(item, jsonItemPath(path, index), text);
        ++index;
        out.append(std::move(text));
    }
    return out;
}

QStringList readJsonStringList(const Json &array, const QString &path)
{
    const JsonDocument document(array);
    return readJsonStringList(document.root(), path);
}

// ---- JsonReader -------------------------------------------------------------------

JsonReader::JsonReader(const JsonValue &object, QString path) : _object(object), _base(std::move(path))
{
    if (!object.is_object())
        throw JsonTypeError::wrongKind(_base, expectedName<JsonReader>(), object);
}

JsonReader::JsonReader(const JsonDocument &document, QString path)
    : _object(document.root()), _base(std::move(path)), _keeper(document._data)
{
    if (!_object.is_object())
        throw JsonTypeError::wrongKind(_base, expectedName<JsonReader>(), _object);
}

JsonReader::JsonReader(const Json &object, QString path) : _base(std::move(path))
{
    if (!object.is_object())
        throw JsonTypeError::wrongKind(_base, expectedName<JsonReader>(), object);
    const JsonDocument document(object);
    _object = document.root();
    _keeper = document._data;
    if (!_object.is_object()) // nested deeper than a document may be
        throw JsonTypeError(_base, expectedName<JsonReader>(), QStringLiteral("an object nested too deep"));
}

JsonReader JsonReader::item(const JsonValue &object, const QString &listPath, qsizetype index,
                            const std::shared_ptr<const void> &keeper)
{
    JsonReader reader;
    reader._object = object;
    reader._base = listPath;
    reader._index = index;
    reader._keeper = keeper;
    return reader;
}

JsonReader JsonReader::nested(const JsonValue &object, std::string_view key) const
{
    JsonReader reader;
    reader._object = object;
    reader._base = path();
    reader._key = key;
    reader._keeper = _keeper;
    return reader;
}

QString JsonReader::path() const
{
    if (_index >= 0)
        return jsonItemPath(_base, _index);
    if (!_key.empty()) {
        const QString name = fromUtf8(_key);
        return _base.isEmpty() ? name : _base + QLatin1Char('.') + name;
    }
    return _base;
}

QString JsonReader::keyPath(std::string_view key) const
{
    const QString name = fromUtf8(key);
    const QString here = path();
    if (here.isEmpty())
        return name;
    return here + QLatin1Char('.') + name;
}

bool JsonReader::has(std::string_view key) const
{
    return !value(key).is_null();
}

bool JsonReader::containsKey(std::string_view key) const
{
    return _object.contains(key);
}

namespace {

// A key of the object at `object`, looked up from `cursor` to the end, then
// from the start; `cursor` moves past the member found.
[[gnu::noinline]] JsonValue findMember(const Data &d, std::size_t object, std::size_t &cursor, std::string_view key)
{
    const std::size_t end = endOf(d, object);
    const std::size_t first = object + 1;
    const std::size_t start = cursor > first && cursor <= end ? cursor : first;
    for (std::size_t k = start; k < end; k = after(d, k + 1)) {
        if (keyEquals(d, k, key)) {
            cursor = after(d, k + 1);
            return JsonAccess::valueAt(d, k + 1);
        }
    }
    for (std::size_t k = first; k < start; k = after(d, k + 1)) {
        if (keyEquals(d, k, key)) {
            cursor = after(d, k + 1);
            return JsonAccess::valueAt(d, k + 1);
        }
    }
    return {};
}

} // namespace

JsonValue JsonReader::value(std::string_view key) const
{
    const Data &d = dataOf(_object._document);
    // A record that reads its keys in the server's order finds each one at
    // the cursor (at first, the first member).
    const std::size_t here = _cursor > _object._index ? _cursor : _object._index + 1;
    if (here < endOf(d, _object._index) && keyEquals(d, here, key)) {
        _cursor = after(d, here + 1);
        return JsonAccess::valueAt(d, here + 1);
    }
    return findMember(d, _object._index, _cursor, key);
}

QString JsonReader::str(std::string_view key, const QString &def) const
{
    return opt<QString>(key).value_or(def);
}

qint64 JsonReader::reqInt(std::string_view key) const
{
    return req<qint64>(key);
}

qint64 JsonReader::optInt(std::string_view key, qint64 def) const
{
    return opt<qint64>(key).value_or(def);
}

double JsonReader::reqReal(std::string_view key) const
{
    return req<double>(key);
}

double JsonReader::optReal(std::string_view key, double def) const
{
    return opt<double>(key).value_or(def);
}

bool JsonReader::reqBool(std::string_view key) const
{
    return req<bool>(key);
}

bool JsonReader::optBool(std::string_view key, bool def) const
{
    return opt<bool>(key).value_or(def);
}

QDateTime JsonReader::reqInstant(std::string_view key) const
{
    return req<QDateTime>(key);
}

std::optional<QDateTime> JsonReader::optInstant(std::string_view key) const
{
    return opt<QDateTime>(key);
}

QDate JsonReader::reqDate(std::string_view key) const
{
    return req<QDate>(key);
}

std::optional<QDate> JsonReader::optDate(std::string_view key) const
{
    return opt<QDate>(key);
}

QTime JsonReader::reqTime(std::string_view key) const
{
    return req<QTime>(key);
}

std::optional<QTime> JsonReader::optTime(std::string_view key) const
{
    return opt<QTime>(key);
}

JsonReader JsonReader::obj(std::string_view key) const
{
    const std::optional<JsonReader> nestedReader = optObj(key);
    if (!nestedReader)
        throw JsonTypeError::missing(keyPath(key), expectedName<JsonReader>());
    return *nestedReader;
}

std::optional<JsonReader> JsonReader::optObj(std::string_view key) const
{
    const JsonValue v = value(key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_object())
        throw JsonTypeError::wrongKind(keyPath(key), expectedName<JsonReader>(), v);
    // The key as the document holds it: it lives as long as the values.
    const Data &d = dataOf(_object._document);
    return nested(v, stringAt(d, v._index - 1));
}

QStringList JsonReader::stringList(std::string_view key) const
{
    const JsonValue v = value(key);
    if (v.is_null())
        return {};
    return readJsonStringList(v, keyPath(key));
}

QList<qint64> JsonReader::intList(std::string_view key) const
{
    const JsonValue v = value(key);
    if (v.is_null())
        return {};
    const QString path = keyPath(key);
    if (!v.is_array())
        throw JsonTypeError::wrongKind(path, QStringLiteral("an array of numbers"), v);
    QList<qint64> out;
    out.reserve(qsizetype(v.size()));
    qsizetype index = 0;
    for (const JsonValue item : v.elements()) {
        qint64 number = 0;
        readJsonValue(item, jsonItemPath(path, index++), number);
        out.append(number);
    }
    return out;
}

// ---- JsonWriter -------------------------------------------------------------------

JsonWriter::JsonWriter() : _object(Json::object()) {}

JsonWriter &JsonWriter::set(std::string_view key, Json value)
{
    _object[std::string(key)] = std::move(value);
    return *this;
}

JsonWriter &JsonWriter::put(std::string_view key, const QString &value)
{
    return set(key, Json(value.toStdString()));
}

JsonWriter &JsonWriter::put(std::string_view key, const char *utf8)
{
    if (!utf8)
        return putNull(key);
    return put(key, QString::fromUtf8(utf8));
}

JsonWriter &JsonWriter::put(std::string_view key, bool value)
{
    return set(key, Json(value));
}

JsonWriter &JsonWriter::put(std::string_view key, const Json &value)
{
    return set(key, value);
}

JsonWriter &JsonWriter::put(std::string_view key, const JsonValue &value)
{
    return set(key, value.toJson());
}

JsonWriter &JsonWriter::put(std::string_view key, const JsonWriter &nested)
{
    return set(key, nested._object);
}

JsonWriter &JsonWriter::put(std::string_view key, const QStringList &values)
{
    Json array = Json::array();
    for (const QString &value : values)
        array.push_back(value.toStdString());
    return set(key, std::move(array));
}

JsonWriter &JsonWriter::put(std::string_view key, const QDateTime &instant)
{
    return putInstant(key, instant);
}

JsonWriter &JsonWriter::put(std::string_view key, const QTime &time)
{
    return putTime(key, time);
}

JsonWriter &JsonWriter::putNull(std::string_view key)
{
    return set(key, Json(nullptr));
}

JsonWriter &JsonWriter::putInstant(std::string_view key, const QDateTime &instant)
{
    if (!instant.isValid())
        return putNull(key);
    return put(key, formatInstant(instant));
}

JsonWriter &JsonWriter::putInstant(std::string_view key, const std::optional<QDateTime> &instant)
{
    return instant ? putInstant(key, *instant) : putNull(key);
}

JsonWriter &JsonWriter::putDate(std::string_view key, const QDate &date)
{
    if (!date.isValid())
        return putNull(key);
    return put(key, formatDate(date));
}

JsonWriter &JsonWriter::putDate(std::string_view key, const std::optional<QDate> &date)
{
    return date ? putDate(key, *date) : putNull(key);
}

JsonWriter &JsonWriter::putDateIfPresent(std::string_view key, const std::optional<QDate> &date)
{
    if (date && date->isValid())
        put(key, formatDate(*date));
    return *this;
}

JsonWriter &JsonWriter::putRecordDate(std::string_view key, const QDate &date)
{
    if (!date.isValid())
        return putNull(key);
    return put(key, formatRecordDate(date));
}

JsonWriter &JsonWriter::putRecordDate(std::string_view key, const std::optional<QDate> &date)
{
    return date ? putRecordDate(key, *date) : putNull(key);
}

JsonWriter &JsonWriter::putTime(std::string_view key, const QTime &time)
{
    if (!time.isValid())
        return putNull(key);
    return put(key, formatTimeOfDay(time));
}

JsonWriter &JsonWriter::putTime(std::string_view key, const std::optional<QTime> &time)
{
    return time ? putTime(key, *time) : putNull(key);
}

bool JsonWriter::contains(std::string_view key) const
{
    return _object.contains(key);
}

QByteArray JsonWriter::dump() const
{
    return dumpJson(_object);
}

} // namespace core
