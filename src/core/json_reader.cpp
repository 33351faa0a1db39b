/*
 * Converts values held on a JSON tape into Qt types, by two families of overloads.
 * tryReadJsonValue answers false on anything it does not take, without a path or a message;
 * readJsonValue takes a path, applies the full rules and throws a JsonTypeError or
 * JsonFormatError. readJsonStringList shows the pairing: try first, and build the item's path for
 * the strict call only on refusal. JsonReader puts keyed access over one object, with a cursor
 * that carries over from lookup to lookup and a path put together when it is asked for. Timestamps
 * also depend on one parser slot shared by the whole program, so a parser has to be installed
 * before reading starts.
 */
#include "core/json_tape.h"

#include "core/instant.h"

#include <cmath>
#include <limits>

// Strict reading of records: what a failed read says (the path, the kind
// expected and the kind found, never the value), the conversions of one value
// (with the common timestamp form read straight from the document's bytes),
// and JsonReader over an object.

namespace core {

using namespace json_tape;

namespace {

std::string errorMessage(const QString &path, const QString &expected, const QString &found)
{
    const QString where = path.isEmpty() ? QStringLiteral("top-level JSON value")
                                         : QStringLiteral("JSON key \"%1\"").arg(path);
    // The three-argument arg() substitutes in one pass, so a key that itself contains "%2" is
    // printed as it stands.
    return QStringLiteral("%1: expected %2, found %3").arg(where, expected, found).toStdString();
}

QString realText(double d)
{
    // Below 2^53 every integral double is exact, so "42.0" prints as "42".
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(d));
    // Fractions, and whole numbers from 2^53 up, take the JSON library's own spelling, so 0.5
    // stays "0.5".
    return QString::fromStdString(Json(d).dump());
}

} // namespace

// ---- Errors -----------------------------------------------------------------

JsonTypeError::JsonTypeError(const QString &path, const QString &expected, const QString &found)
    : std::runtime_error(errorMessage(path, expected, found)), _path(path), _expected(expected)
{
}

// An absent key and an explicit null share this one wording, because lookups here treat the two
// alike.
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

// Being a JsonTypeError, this is caught by handlers of the base type too. It is for a value of the
// right kind, a string, whose text does not parse.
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
    // Reached only by a kind outside the cases above. With no default label, a compiler can warn
    // when a new kind is added and not handled here.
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

// Null, objects and arrays give an empty string, so the result alone does not tell them from an
// empty JSON string. Nothing throws on the kind of the value.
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
        // The reference avoids a copy of the string, and passing the size keeps text after an
        // embedded NUL.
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

// The flag starts as true because an empty parser means parseIsoInstant is used, which the direct
// reading agrees with.
struct InstantParserSlot {
    InstantParser parser;
    bool commonFormLikeIso = true;
};

// A function-local static is built on first use, so the slot is ready even for code that runs
// during static initialisation. Nothing locks it afterwards: setInstantParser must not run while
// another thread reads timestamps.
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

void setInstantParser(InstantParser parser, bool readsCommonFormLikeIso)
{
    InstantParserSlot &slot = instantParserSlot();
    // Computed before the move below, since `parser` may no longer be tested once it has been
    // moved from. Removing the parser (passing an empty one) turns direct reading back on whatever
    // the second argument says.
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

// The fields as written, in local time, with the offset kept apart; millisOf combines them. They
// count only after readCommonTimestamp has answered true, as a refusal can leave some of them
// filled in.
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

// Gives 0 to 99, or -1 when either byte is not a digit. It reads both positions, so the caller
// must have checked the length.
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

// The month indexes the table, so it must already be known to lie in 1 to 12.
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
    // Traced for a digit place: '7' gives 7, and 7 + 0x76 = 0x7D keeps the top bit clear; ':'
    // gives 0x0A, and 0x0A + 0x76 = 0x80 sets it. The OR with `values` is needed for bytes that
    // wrap: 0x90 + 0x76 = 0x106 leaves 0x06, which would look good on its own.
    if (((values + limits) | values) & 0x8080808080808080ull)
        return std::nullopt;
    return values;
}

// Index 0 is the lowest byte, which is the first character of the text.
JSON_INLINE int byteAt(std::uint64_t word, int index)
{
    return int((word >> (8 * index)) & 0xFF);
}

// Callers must ignore `out` when this answers false: fields are stored before they are
// range-checked.
bool readCommonTimestamp(std::string_view text, CommonTimestamp &out)
{
    const std::size_t n = text.size();
    // These two lengths are the only bounds check the fixed positions need: a date uses bytes 0 to
    // 9, and the eight-byte load at 11 ends at byte 18. Only what follows byte 18 is checked
    // against `n` again.
    if (n != 10 && n < 19)
        return false;
    const char *p = text.data();
    // "YYYY-MM-" (bytes in memory order, lowest first).
    const std::optional<std::uint64_t> date = digitsOf(p, 0x2D30302D30303030ull, 0x7F76767F76767676ull);
    const int day = twoDigits(p + 8);
    if (!date || day < 0)
        return false;
    // Bytes 4 and 7 are the hyphens and hold 0 by now, so the month sits at 5 and 6.
    out.year = byteAt(*date, 0) * 1000 + byteAt(*date, 1) * 100 + byteAt(*date, 2) * 10 + byteAt(*date, 3);
    out.month = byteAt(*date, 5) * 10 + byteAt(*date, 6);
    out.day = day;
    // The month test has to come before daysIn, which would otherwise index outside its table.
    if (out.year < 1970 || out.month < 1 || out.month > 12 || out.day < 1 || out.day > daysIn(out.year, out.month))
        return false;
    // hasTime stays false here; the instant conversions look at it and do not take a bare date by
    // this route.
    if (n == 10)
        return true;
    // "HH:MM:SS" after the "T".
    const std::optional<std::uint64_t> time = digitsOf(p + 11, 0x30303A30303A3030ull, 0x76767F76767F7676ull);
    if (p[10] != 'T' || !time)
        return false;
    out.hour = byteAt(*time, 0) * 10 + byteAt(*time, 1);
    out.minute = byteAt(*time, 3) * 10 + byteAt(*time, 4);
    out.second = byteAt(*time, 6) * 10 + byteAt(*time, 7);
    // Hour 24 and second 60 are refused here and so go to the full parser.
    if (out.hour > 23 || out.minute > 59 || out.second > 59)
        return false;
    out.hasTime = true;
    std::size_t at = 19;
    if (at < n && p[at] == '.') {
        const std::size_t first = ++at;
        int millis = 0;
        while (at < n && p[at] >= '0' && p[at] <= '9') {
            // Only three digits count and the rest are stepped over, so ".9999" is cut to 999 ms,
            // not rounded up into the next second.
            if (at - first < 3)
                millis = millis * 10 + (p[at] - '0');
            ++at;
        }
        if (at == first)
            return false;
        // Pads short fractions: ".5" has one digit, so 5 is multiplied by ten twice and becomes
        // 500 ms.
        for (std::size_t digits = at - first; digits < 3; ++digits)
            millis *= 10;
        out.millisecond = millis;
    }
    // Without a zone the offset stays 0, so the time is taken as UTC.
    if (at == n)
        return true;
    if (p[at] == 'Z')
        return at + 1 == n;
    // The length test comes before p[at + 3] is read, so that a short tail such as "+0" is refused
    // without reading past the end. It also rules out anything after the minutes.
    if ((p[at] != '+' && p[at] != '-') || at + 6 != n || p[at + 3] != ':')
        return false;
    const int hours = twoDigits(p + at + 1);
    const int minutes = twoDigits(p + at + 4);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return false;
    // The sign covers the minutes as well: "-05:30" gives -(18000 + 1800) = -19800.
    out.offsetSeconds = (p[at] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

// Days from 1970-01-01 to a Gregorian date of year 1970 or later (the only
// ones readCommonTimestamp passes). The year is counted from March, so that
// a leap day ends it; unsigned, each division by a constant is a
// multiplication.
JSON_INLINE qint64 daysSinceEpoch(int year, int month, int day)
{
    // January and February belong to the year before, as its months 10 and 11. For 1970-01-01 that
    // makes y 1969 and fromMarch 10.
    const unsigned y = unsigned(year - (month <= 2));
    const unsigned fromMarch = month > 2 ? unsigned(month - 3) : unsigned(month + 9);
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31
    // for April, 61 for May, 337 for February.
    const unsigned dayOfYear = (153 * fromMarch + 2) / 5 + unsigned(day) - 1;
    // The constant is the same sum for 1970-01-01: 718685 + 492 - 19 + 4 + 306 = 719468. For
    // 2025-03-10 the sum is 739625, which leaves 20157 days.
    return qint64(y) * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - 719468;
}

// The offset is subtracted to get to UTC: 13:00:00+02:00 is 11:00:00Z. The result can be negative,
// as 1970-01-01T00:00:00+01:00 gives -3600000. The day count is 64-bit, so the multiplications do
// not overflow.
qint64 millisOf(const CommonTimestamp &t)
{
    const qint64 seconds = daysSinceEpoch(t.year, t.month, t.day) * 86400 + (t.hour * 60 + t.minute) * 60 + t.second
                         - t.offsetSeconds;
    return seconds * 1000 + t.millisecond;
}

QDateTime instantOf(const CommonTimestamp &t)
{
    return QDateTime::fromMSecsSinceEpoch(millisOf(t), Qt::UTC);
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
        // An unsigned value above 9223372036854775807 would turn negative in the cast below, so it
        // is refused.
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw JsonTypeError(path, expected, QStringLiteral("a number out of the 64-bit range"));
        out = qint64(u);
        return;
    }
    case JsonKind::Real: {
        const double d = value.real();
        // NaN compares false with both limits below and would slip through to the cast, so it has
        // to be refused first.
        if (!std::isfinite(d))
            throw JsonTypeError(path, expected, QStringLiteral("a non-finite number"));
        // Reals lose their fraction towards zero: 2.9 reads as 2 and -2.9 as -2.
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

// Goes through the 64-bit conversion, so reals are cut and booleans refused in the same way. A
// value beyond 64 bits is reported by that call; one such as 3000000000, which fits there but not
// in an int, is reported here.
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

// Two failures give two errors: a value that is not a string is reported by its kind, and a string
// parseIsoDate refuses gives a JsonFormatError.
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
    // An installed parser may hand back a QDateTime that is present yet invalid, so both are
    // tested.
    if (!instant || !instant->isValid())
        throw JsonFormatError(path, expected);
    // Normalised to UTC, so the result has the same time spec whether or not the text was read
    // directly by instantOf.
    out = instant->toUTC();
}

void readJsonValue(const JsonValue &value, const QString &path, QStringList &out)
{
    out = readJsonStringList(value, path);
}

// The path is unused because every kind is accepted, null included.
void readJsonValue(const JsonValue &value, const QString &, JsonValue &out)
{
    out = value;
}

void readJsonValue(const JsonValue &value, const QString &, Json &out)
{
    out = value.toJson();
}

// For all the tryReadJsonValue overloads, false leaves `out` untouched and does not by itself mean
// the value is bad: the integer overloads refuse 2.0, which readJsonValue converts. On false, call
// readJsonValue to get either the value or the error.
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
    // Left to readJsonValue, which words the range error with the path.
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
    // A full timestamp is taken as well and gives the date as written, with time and offset
    // dropped: "2025-03-10T23:30:00-05:00" is 10 March, though it is 11 March in UTC. The
    // installed instant parser plays no part in dates, so its flag is not asked.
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
    // The flag comes first so that a parser with its own reading of this form is not bypassed. A
    // bare date has no time and goes to parseInstant, which decides what instant it stands for.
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

// Same rules as the QDateTime overload, but the common form goes straight to milliseconds without
// a QDateTime in between. Other spellings are handed to that overload and converted.
bool tryReadJsonValue(const JsonValue &value, Instant &out)
{
    if (!value.is_string())
        return false;
    CommonTimestamp common;
    if (commonInstantsReadDirectly() && readCommonTimestamp(value.utf8(), common) && common.hasTime) {
        out = Instant::fromMillis(millisOf(common));
        return true;
    }
    QDateTime instant;
    if (!tryReadJsonValue(value, instant))
        return false;
    out = Instant::fromMillis(instant.toMSecsSinceEpoch());
    return true;
}

// "rows" and 2 give "rows[2]"; with an empty list path the result is "[2]".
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
        // The try refuses only items that are not strings, so the strict call on that item throws,
        // naming its position. A null item is an error too and is not skipped.
        if (!tryReadJsonValue(item, text))
            readJsonValue(item, jsonItemPath(path, index), text);
        ++index;
        out.append(std::move(text));
    }
    return out;
}

QStringList readJsonStringList(const Json &array, const QString &path)
{
    // The temporary document lives until the return, which is as long as the values read from it
    // are needed. Both overloads thus share one set of rules and messages.
    const JsonDocument document(array);
    return readJsonStringList(document.root(), path);
}

// ---- JsonReader -------------------------------------------------------------------

JsonReader::JsonReader(const JsonValue &object, QString path) : _object(object), _base(std::move(path))
{
    // No keeper is set here, so the caller must keep the document alive for as long as this reader
    // and those nested from it are used. The message uses _base because `path` has been moved
    // from.
    if (!object.is_object())
        throw JsonTypeError::wrongKind(_base, expectedName<JsonReader>(), object);
}

// Shares the document's data, so the reader stays usable after the JsonDocument object itself is
// gone.
JsonReader::JsonReader(const JsonDocument &document, QString path)
    : _object(document.root()), _base(std::move(path)), _keeper(document._data)
{
    if (!_object.is_object())
        throw JsonTypeError::wrongKind(_base, expectedName<JsonReader>(), _object);
}

JsonReader::JsonReader(const Json &object, QString path) : _base(std::move(path))
{
    // Checked before the conversion, so that the error names the kind the caller passed in.
    if (!object.is_object())
        throw JsonTypeError::wrongKind(_base, expectedName<JsonReader>(), object);
    const JsonDocument document(object);
    _object = document.root();
    // `document` ends with this constructor; the shared data is what keeps _object valid
    // afterwards.
    _keeper = document._data;
    if (!_object.is_object()) // nested deeper than a document may be
        throw JsonTypeError(_base, expectedName<JsonReader>(), QStringLiteral("an object nested too deep"));
}

// Does not check the kind: the caller must pass an object. List path and index are stored apart,
// so that the "[index]" text is made only if path() is called.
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

// `key` is kept as a view and not copied, so its bytes must live as long as the new reader. The
// keeper is handed on, so a nested reader can outlive its parent.
JsonReader JsonReader::nested(const JsonValue &object, std::string_view key) const
{
    JsonReader reader;
    reader._object = object;
    reader._base = path();
    reader._key = key;
    reader._keeper = _keeper;
    return reader;
}

// An item's index wins over a key, and the key over the bare base. For example, base "rows" with
// index 2 gives "rows[2]", and a reader nested from it under "owner" gives "rows[2].owner".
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

// False for a key that is present with null, where containsKey is true. Use containsKey when an
// explicit null has to be told from an absent key.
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
    // A cursor outside this object's members falls back to the first one. A cursor equal to `end`,
    // as after reading the last member, is allowed: the first loop then does nothing and the
    // second covers every member.
    const std::size_t start = cursor > first && cursor <= end ? cursor : first;
    // Keys and values alternate: the key is at k, its value at k + 1, and after() steps over the
    // whole value, however deep, to the next key.
    for (std::size_t k = start; k < end; k = after(d, k + 1)) {
        if (keyEquals(d, k, key)) {
            cursor = after(d, k + 1);
            return JsonAccess::valueAt(d, k + 1);
        }
    }
    // Stops at `start`, so no member is compared twice in one lookup.
    for (std::size_t k = first; k < start; k = after(d, k + 1)) {
        if (keyEquals(d, k, key)) {
            cursor = after(d, k + 1);
            return JsonAccess::valueAt(d, k + 1);
        }
    }
    // Not found: the cursor is left where it was, so asking for an optional key that is absent
    // does not disturb the reading order.
    return {};
}

} // namespace

// Const, yet each successful lookup moves the cursor, so one reader must not be used from two
// threads at once. An absent key gives a default JsonValue, which callers test with is_null() just
// as they do an explicit null.
JsonValue JsonReader::value(std::string_view key) const
{
    const Data &d = dataOf(_object._document);
    // A record that reads its keys in the server's order finds each one at
    // the cursor (at first, the first member).
    const std::size_t here = _cursor > _object._index ? _cursor : _object._index + 1;
    // The bound is tested first, because at the end of the object there is no key to compare. With
    // keys a, b, c read in that order, each lookup costs one comparison; reading c first goes to
    // findMember.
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

// Absent and null are turned into an error here; a value of another kind has already thrown inside
// optObj.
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
    // A member's value directly follows its key, so the key is at v._index - 1. The `key` argument
    // would not do, as it may view a temporary and nested() keeps the view.
    return nested(v, stringAt(d, v._index - 1));
}

// Absent and null both give an empty list, the same as "[]"; any other value that is not an array
// throws.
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
        // Items follow the rules of the single integer: 2.9 is cut to 2, while a null, a string or
        // a boolean throws with a path such as "ids[2]" for the third item.
        readJsonValue(item, jsonItemPath(path, index++), number);
        out.append(number);
    }
    return out;
}

} // namespace core
