#include "core/json_tape.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

// Reading the values of a parsed body: their kinds, numbers read from the
// text when asked for, strings handed out through a per-thread cache, members
// found by key, and owned copies.

namespace core {

using namespace json_tape;

namespace {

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
} // namespace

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

bool JsonValue::isInt() const
{
    if (_kind != JsonKind::Integer)
        return false;
    const Data &d = dataOf(_document);
    const std::string_view text = bytesOf(d, d.tape[_index]);
    if (text.size() <= 9)
        return true;
    const std::int64_t value = integerOf(text);
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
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

std::size_t JsonValue::membersInto(JsonMember *out, std::size_t capacity) const
{
    if (!is_object())
        return 0;
    const Data &d = dataOf(_document);
    const std::size_t end = endOf(d, _index);
    std::size_t n = 0;
    for (std::size_t k = _index + 1; k < end; k = after(d, k + 1), ++n) {
        if (n < capacity)
            out[n] = JsonMember{stringAt(d, k), JsonAccess::valueAt(d, k + 1)};
    }
    return n;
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

} // namespace core
