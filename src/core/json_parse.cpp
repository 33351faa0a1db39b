#include "core/json_tape.h"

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

// The reader's two stages: simdjson's structural index, then our walk that
// checks the grammar and writes the tape (see core/json_tape.h), with the
// buffers both keep between parses.

namespace core {

using namespace json_tape;

namespace {

// Bodies up to this size are indexed by one first stage kept for the
// thread; larger ones get one of their own, so its buffers do not stay
// allocated.
constexpr std::size_t kReusedParserBytes = 4 * 1024 * 1024;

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

// ---- Parsing ------------------------------------------------------------------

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

} // namespace core
