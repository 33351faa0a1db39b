#include "core/json.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

namespace {

std::string errorMessage(const QString &path, const QString &expected, const QString &found)
{
    const QString where = path.isEmpty() ? QStringLiteral("top-level JSON value")
                                         : QStringLiteral("JSON key \"%1\"").arg(path);
    return QStringLiteral("%1: expected %2, found %3").arg(where, expected, found).toStdString();
}

const Json &nullJson()
{
    static const Json value;
    return value;
}

QString fromJsonString(const Json &value)
{
    const auto &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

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

// Nesting depth of the text, counting brackets outside strings; stops
// counting once past `limit`.
int nestingDepth(const QByteArray &bytes, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

InstantParser &instantParserSlot()
{
    static InstantParser parser;
    return parser;
}

void requireString(const Json &value, const QString &path, const QString &expected)
{
    if (!value.is_string())
        throw JsonTypeError::wrongKind(path, expected, value);
}

} // namespace

// ---- Parsing and dumping ----------------------------------------------------

std::optional<Json> parseJson(const QByteArray &bytes)
{
    if (nestingDepth(bytes, kMaxJsonDepth) > kMaxJsonDepth)
        return std::nullopt;
    try {
        Json parsed = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded())
            return std::nullopt;
        return parsed;
    } catch (const Json::exception &) {
        return std::nullopt;
    }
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

JsonTypeError JsonTypeError::wrongKind(const QString &path, const QString &expected, const Json &found)
{
    return JsonTypeError(path, expected, jsonKindName(found));
}

JsonFormatError::JsonFormatError(const QString &path, const QString &expected)
    : JsonTypeError(path, expected, QStringLiteral("a string that does not parse as one"))
{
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

QString jsonScalarText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return fromJsonString(value);
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        // Below 2^53 every integral double is exact, so "42.0" prints as "42".
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        return QString::fromStdString(value.dump());
    }
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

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

void setInstantParser(InstantParser parser)
{
    instantParserSlot() = std::move(parser);
}

std::optional<QDateTime> parseInstant(const QString &text)
{
    const InstantParser &parser = instantParserSlot();
    if (parser)
        return parser(text);
    return parseIsoInstant(text);
}

// ---- Value conversions ------------------------------------------------------------

void readJsonValue(const Json &value, const QString &path, QString &out)
{
    requireString(value, path, JsonReader::expectedName<QString>());
    out = fromJsonString(value);
}

void readJsonValue(const Json &value, const QString &path, bool &out)
{
    if (!value.is_boolean())
        throw JsonTypeError::wrongKind(path, JsonReader::expectedName<bool>(), value);
    out = value.get<bool>();
}

void readJsonValue(const Json &value, const QString &path, qint64 &out)
{
    const QString expected = JsonReader::expectedName<qint64>();
    // is_number() is false for booleans: `true` is not the integer 1 here.
    if (!value.is_number())
        throw JsonTypeError::wrongKind(path, expected, value);
    if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw JsonTypeError(path, expected, QStringLiteral("a number out of the 64-bit range"));
        out = qint64(u);
        return;
    }
    if (value.is_number_integer()) {
        out = value.get<std::int64_t>();
        return;
    }
    const double d = value.get<double>();
    if (!std::isfinite(d))
        throw JsonTypeError(path, expected, QStringLiteral("a non-finite number"));
    const double truncated = std::trunc(d);
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (truncated >= limit || truncated < -limit)
        throw JsonTypeError(path, expected, QStringLiteral("a number out of the 64-bit range"));
    out = static_cast<qint64>(truncated);
}

void readJsonValue(const Json &value, const QString &path, int &out)
{
    qint64 wide = 0;
    readJsonValue(value, path, wide);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        throw JsonTypeError(path, JsonReader::expectedName<int>(),
                            QStringLiteral("a number out of the 32-bit range"));
    out = int(wide);
}

void readJsonValue(const Json &value, const QString &path, double &out)
{
    if (!value.is_number())
        throw JsonTypeError::wrongKind(path, JsonReader::expectedName<double>(), value);
    out = value.get<double>();
}

void readJsonValue(const Json &value, const QString &path, QDate &out)
{
    const QString expected = JsonReader::expectedName<QDate>();
    requireString(value, path, expected);
    const std::optional<QDate> date = parseIsoDate(fromJsonString(value));
    if (!date)
        throw JsonFormatError(path, expected);
    out = *date;
}

void readJsonValue(const Json &value, const QString &path, QTime &out)
{
    const QString expected = JsonReader::expectedName<QTime>();
    requireString(value, path, expected);
    const std::optional<QTime> time = parseTimeOfDay(fromJsonString(value));
    if (!time)
        throw JsonFormatError(path, expected);
    out = *time;
}

void readJsonValue(const Json &value, const QString &path, QDateTime &out)
{
    const QString expected = JsonReader::expectedName<QDateTime>();
    requireString(value, path, expected);
    const std::optional<QDateTime> instant = parseInstant(fromJsonString(value));
    if (!instant || !instant->isValid())
        throw JsonFormatError(path, expected);
    out = instant->toUTC();
}

void readJsonValue(const Json &value, const QString &path, QStringList &out)
{
    out = readJsonStringList(value, path);
}

void readJsonValue(const Json &value, const QString &, Json &out)
{
    out = value;
}

bool tryReadJsonValue(const Json &value, QString &out)
{
    if (!value.is_string())
        return false;
    out = fromJsonString(value);
    return true;
}

bool tryReadJsonValue(const Json &value, bool &out)
{
    if (!value.is_boolean())
        return false;
    out = value.get<bool>();
    return true;
}

bool tryReadJsonValue(const Json &value, qint64 &out)
{
    // Reals (truncated) and out-of-range values take the full conversion.
    if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(u);
        return true;
    }
    if (!value.is_number_integer())
        return false;
    out = value.get<std::int64_t>();
    return true;
}

bool tryReadJsonValue(const Json &value, int &out)
{
    qint64 wide = 0;
    if (!tryReadJsonValue(value, wide) || wide < std::numeric_limits<int>::min()
        || wide > std::numeric_limits<int>::max())
        return false;
    out = int(wide);
    return true;
}

bool tryReadJsonValue(const Json &value, double &out)
{
    if (!value.is_number())
        return false;
    out = value.get<double>();
    return true;
}

bool tryReadJsonValue(const Json &value, QDate &out)
{
    if (!value.is_string())
        return false;
    const std::optional<QDate> date = parseIsoDate(fromJsonString(value));
    if (!date)
        return false;
    out = *date;
    return true;
}

bool tryReadJsonValue(const Json &value, QDateTime &out)
{
    if (!value.is_string())
        return false;
    const std::optional<QDateTime> instant = parseInstant(fromJsonString(value));
    if (!instant || !instant->isValid())
        return false;
    out = instant->toUTC();
    return true;
}

QString jsonItemPath(const QString &listPath, qsizetype index)
{
    return listPath + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

QStringList readJsonStringList(const Json &array, const QString &path)
{
    if (!array.is_array())
        throw JsonTypeError::wrongKind(path, JsonReader::expectedName<QStringList>(), array);
    QStringList out;
    out.reserve(qsizetype(array.size()));
    qsizetype index = 0;
    for (const Json &item : array) {
        QString text;
        if (!tryReadJsonValue(item, text))
            readJsonValue(item, jsonItemPath(path, index), text);
        ++index;
        out.append(std::move(text));
    }
    return out;
}

// ---- JsonReader -------------------------------------------------------------------

JsonReader::JsonReader(const Json &object, QString path) : _object(&object), _path(std::move(path))
{
    if (!object.is_object())
        throw JsonTypeError::wrongKind(_path, expectedName<JsonReader>(), object);
}

QString JsonReader::keyPath(std::string_view key) const
{
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    if (_path.isEmpty())
        return name;
    return _path + QLatin1Char('.') + name;
}

bool JsonReader::has(std::string_view key) const
{
    return !value(key).is_null();
}

bool JsonReader::containsKey(std::string_view key) const
{
    return _object->find(key) != _object->end();
}

const Json &JsonReader::value(std::string_view key) const
{
    const auto it = _object->find(key);
    if (it == _object->end())
        return nullJson();
    return *it;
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
    const Json &v = value(key);
    if (v.is_null())
        throw JsonTypeError::missing(keyPath(key), expectedName<JsonReader>());
    return JsonReader(v, keyPath(key));
}

std::optional<JsonReader> JsonReader::optObj(std::string_view key) const
{
    const Json &v = value(key);
    if (v.is_null())
        return std::nullopt;
    return JsonReader(v, keyPath(key));
}

QStringList JsonReader::stringList(std::string_view key) const
{
    const Json &v = value(key);
    if (v.is_null())
        return {};
    return readJsonStringList(v, keyPath(key));
}

QList<qint64> JsonReader::intList(std::string_view key) const
{
    const Json &v = value(key);
    if (v.is_null())
        return {};
    const QString path = keyPath(key);
    if (!v.is_array())
        throw JsonTypeError::wrongKind(path, QStringLiteral("an array of numbers"), v);
    QList<qint64> out;
    out.reserve(qsizetype(v.size()));
    qsizetype index = 0;
    for (const Json &item : v) {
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
