#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

// Strict reading and ordered writing of the JSON the server exchanges with us.
//
// Reading: every body the server sends is parsed once into a JsonDocument, an
// immutable document that owns its bytes, and read through JsonReader. A key
// that is missing and a key that holds null both mean "absent"; a present
// value of the wrong JSON kind throws JsonTypeError and fails the whole read,
// so no half-filled appointment, patient or session ever reaches a screen.
// Records copy what they keep (QString, numbers, dates) while the document
// lives; JsonValue and JsonReader only look into it.
//
// Owned values: Json (nlohmann's ordered tree) is the value type for JSON we
// build or keep beyond one read: request bodies, hub arguments, records
// written back. It keeps insertion order, which is the order of the keys on
// the wire, and prints byte for byte what the server expects. Strings cross as
// UTF-8 from QString only, so dump() cannot meet invalid UTF-8. Never call
// Json::get<int>() or Json::value() on wire data: the first takes `true` as 1
// and is undefined for out-of-range reals, the second throws on null.
namespace core {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects a document may have. Copying, dumping
// or walking a tree recurses once per level, so a hostile body nested
// thousands deep must not get that far.
inline constexpr int kMaxJsonDepth = 512;

// Largest text parseJson reads. The parsed form of a body takes several times
// its size; the largest answer of the server (a year's agenda, a long chat
// page) is a few megabytes.
inline constexpr qsizetype kMaxJsonBytes = 32 * 1024 * 1024;

enum class JsonKind : std::uint8_t { Null, Boolean, Integer, Unsigned, Real, String, Array, Object };

class Instant;
class JsonDocument;
class JsonValue;
struct JsonMember;

// The members of an object or the elements of an array, in document order.
class APP_EXPORT JsonIterator
{
public:
    using value_type = JsonValue;
    using difference_type = std::ptrdiff_t;

    JsonIterator() = default;

    JsonValue operator*() const;
    // The member's key (UTF-8, as stored in the document); empty for elements.
    std::string_view key() const;
    JsonIterator &operator++();
    bool operator==(const JsonIterator &other) const { return _document == other._document && _index == other._index; }

private:
    friend class JsonValue;
    friend class JsonReader;
    friend struct JsonAccess;
    const void *_document = nullptr;
    std::size_t _index = 0;
    bool _members = false;
};

class JsonRange
{
public:
    JsonRange(JsonIterator first, JsonIterator last) : _first(first), _last(last) {}
    JsonIterator begin() const { return _first; }
    JsonIterator end() const { return _last; }

private:
    JsonIterator _first;
    JsonIterator _last;
};

// A read-only view of one value of a JsonDocument. It borrows the document:
// keep the document alive while views into it are in use. A default view,
// and the value of a missing key, is null.
//
// The kind tests carry the names of the owned Json's, so code reads the
// same over both.
class APP_EXPORT JsonValue
{
public:
    JsonValue() = default;

    JsonKind kind() const { return _kind; }
    bool is_null() const { return _kind == JsonKind::Null; }
    bool is_boolean() const { return _kind == JsonKind::Boolean; }
    // Booleans are not numbers.
    bool is_number() const { return _kind == JsonKind::Integer || _kind == JsonKind::Unsigned || _kind == JsonKind::Real; }
    // Written without fraction or exponent ("42", "-7", "18446744073709551615").
    bool is_number_integer() const { return _kind == JsonKind::Integer || _kind == JsonKind::Unsigned; }
    // Above the range of a signed 64-bit integer.
    bool is_number_unsigned() const { return _kind == JsonKind::Unsigned; }
    bool is_number_float() const { return _kind == JsonKind::Real; }
    bool is_string() const { return _kind == JsonKind::String; }
    bool is_array() const { return _kind == JsonKind::Array; }
    bool is_object() const { return _kind == JsonKind::Object; }
    bool is_structured() const { return is_array() || is_object(); }

    // The scalar of its kind; another kind gives false, 0 or an empty text.
    bool boolean() const;
    std::int64_t integer() const;
    // Whether this is an integer within int's range: told from the length of
    // its text for any of up to nine digits, for readers that check every
    // number of thousands of records.
    bool isInt() const;
    std::uint64_t unsignedInteger() const;
    // Any number as a double (integers above 2^53 are rounded).
    double real() const;
    // A string's UTF-8 bytes, in the document.
    std::string_view utf8() const;
    QString text() const;

    // The scalar as T (bool, a signed or unsigned integer type, double,
    // std::string, std::string_view, QString), for code that has checked the
    // kind first, as with the owned Json.
    template <class T>
    T get() const
    {
        if constexpr (std::is_same_v<T, bool>)
            return boolean();
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(real());
        else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>)
            return static_cast<T>(is_number_unsigned() ? unsignedInteger() : std::uint64_t(integer()));
        else if constexpr (std::is_integral_v<T>)
            return static_cast<T>(is_number_unsigned() ? std::int64_t(unsignedInteger()) : integer());
        else if constexpr (std::is_same_v<T, std::string>)
            return std::string(utf8());
        else if constexpr (std::is_same_v<T, std::string_view>)
            return utf8();
        else if constexpr (std::is_same_v<T, QString>)
            return text();
        else
            static_assert(sizeof(T) == 0, "JsonValue::get: unsupported type");
    }

    // Members of an object or elements of an array; 0 for anything else.
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // An object's member; null when missing or when this is not an object.
    JsonValue member(std::string_view key) const;
    bool contains(std::string_view key) const;
    // An array's elements, or an object's member values with their keys
    // (JsonIterator::key); empty for anything else.
    JsonRange elements() const;
    JsonRange members() const;
    // An object's members in document order, up to `capacity` of them into
    // `out`; gives how many the object has (0 for anything else). One call
    // for a whole record, for readers that look at every member of
    // thousands of records.
    std::size_t membersInto(JsonMember *out, std::size_t capacity) const;

    // An owned deep copy.
    Json toJson() const;
    // Compact text, UTF-8.
    QByteArray dump() const;

    // The same value of the same document.
    bool sameAs(const JsonValue &other) const { return _document == other._document && _index == other._index; }

private:
    friend class JsonIterator;
    friend class JsonReader;
    friend class JsonDocument;
    friend struct JsonAccess;
    const void *_document = nullptr;
    std::size_t _index = 0;
    JsonKind _kind = JsonKind::Null;
};

// One member of an object, as JsonValue::membersInto lists them.
struct JsonMember {
    std::string_view key;
    JsonValue value;
};

// A parsed body: immutable, owning its bytes, cheap to copy (copies share the
// parsed data). A default document holds null.
class APP_EXPORT JsonDocument
{
public:
    JsonDocument();
    // The document of an owned value (its compact text, parsed).
    explicit JsonDocument(const Json &value);

    // Parses a whole body with the promises of parseJson.
    static std::optional<JsonDocument> parse(const QByteArray &bytes);

    JsonValue root() const { return _root; }
    operator JsonValue() const { return _root; }

    JsonKind kind() const { return _root.kind(); }
    bool is_null() const { return _root.is_null(); }
    bool is_object() const { return _root.is_object(); }
    bool is_array() const { return _root.is_array(); }
    bool is_string() const { return _root.is_string(); }

    Json toJson() const { return _root.toJson(); }
    QByteArray dump() const { return _root.dump(); }

    struct Data;

private:
    friend class JsonReader;
    friend struct JsonAccess;
    std::shared_ptr<const Data> _data;
    JsonValue _root;
};

// Parses a whole body. Malformed JSON, invalid UTF-8 inside strings (a lone
// surrogate escape included), trailing garbage, empty input, nesting deeper
// than kMaxJsonDepth, integers beyond 64 bits, reals beyond the double range,
// an object that writes one key twice and texts larger than kMaxJsonBytes all
// give nullopt; nothing is thrown. A byte order mark before the text is
// passed over.
APP_EXPORT std::optional<JsonDocument> parseJsonDocument(const QByteArray &bytes);
// The same, as an owned value, for JSON that is kept and changed (stored
// settings, tokens) rather than read once.
APP_EXPORT std::optional<Json> parseJson(const QByteArray &bytes);

// Compact text of a value (no spaces), UTF-8.
APP_EXPORT QByteArray dumpJson(const Json &value);

// A value read from the server was missing where it is required, or of another
// JSON kind than expected. The message names the path of the key
// ("items[3].startDate") and the expected kind; it never quotes the value, so
// it may be logged without leaking note or message contents.
class APP_EXPORT JsonTypeError : public std::runtime_error
{
public:
    JsonTypeError(const QString &path, const QString &expected, const QString &found);

    // A required value that is missing or null.
    static JsonTypeError missing(const QString &path, const QString &expected);
    // A present value of another kind (or out of range).
    static JsonTypeError wrongKind(const QString &path, const QString &expected, const JsonValue &found);
    static JsonTypeError wrongKind(const QString &path, const QString &expected, const Json &found);

    // Empty for the top-level value.
    const QString &path() const { return _path; }
    const QString &expected() const { return _expected; }

private:
    QString _path;
    QString _expected;
};

// A string that should hold a date, a time of day or an instant but does not
// parse as one.
class APP_EXPORT JsonFormatError : public JsonTypeError
{
public:
    JsonFormatError(const QString &path, const QString &expected);
};

// "an object", "a string", "null", ... for messages.
APP_EXPORT QString jsonKindName(const JsonValue &value);
APP_EXPORT QString jsonKindName(const Json &value);

// The text form of a scalar where an id may arrive as a number: strings as
// they are, integral numbers without ".0" (42.0 gives "42"), other numbers in
// their shortest form, booleans as "true"/"false", null (and containers) as "".
APP_EXPORT QString jsonScalarText(const JsonValue &value);
APP_EXPORT QString jsonScalarText(const Json &value);

// ---- Dates, times of day and instants -------------------------------------

// "2025-03-10T13:00:00.000Z": the instant in UTC, milliseconds always.
// An invalid QDateTime gives an empty string.
APP_EXPORT QString formatInstant(const QDateTime &instant);
// "2025-03-10": a calendar date as request bodies and queries carry it.
APP_EXPORT QString formatDate(const QDate &date);
// "2025-03-10T00:00:00.000": a calendar date as the records write it back
// (extended form with milliseconds, no zone). parseIsoDate reads it again.
APP_EXPORT QString formatRecordDate(const QDate &date);
// "09:05": a time of day, 24-hour, two digits each.
APP_EXPORT QString formatTimeOfDay(const QTime &time);

// The fields of an ISO-8601 text in the grammar of the server's timestamps:
// a date (four to six digit year with optional sign, month, day, hyphens
// optional), then optionally "T" or a space and a time (hours, optional
// minutes, optional seconds, optional fraction after "." or ","), then
// optionally — only after a time — "Z"/"z" or an offset ±HH[[:]MM], with an
// optional space before it. ASCII digits only; out-of-range fields (month 13,
// 31 April, 24:00, second 60) are refused.
struct IsoDateTime {
    QDate date;
    bool hasTime = false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;               // the fraction cut to six digits
    std::optional<int> offsetSeconds;  // set when a zone was written ("Z" = 0)
};
APP_EXPORT std::optional<IsoDateTime> parseIsoDateTime(const QString &text);

// An ISO-8601 date-time as the server sends it, as a UTC instant. Unless the
// text ends in "Z" or in an offset (sign, two digits, optional colon, two
// digits), "Z" is appended first, because the server's zone-less timestamps
// are UTC. The text must then be a date-time of parseIsoDateTime with a zone
// (a date alone is refused); the fraction is kept to milliseconds.
APP_EXPORT std::optional<QDateTime> parseIsoInstant(const QString &text);
// A calendar date from an ISO-8601 date ("2025-03-10") or date-time (with or
// without zone): its year, month and day as written.
APP_EXPORT std::optional<QDate> parseIsoDate(const QString &text);
// A time of day "HH:MM" (surrounding blanks ignored), hours 00-23, minutes
// 00-59; "9:05" and "09:05:00" are refused.
APP_EXPORT std::optional<QTime> parseTimeOfDay(const QString &text);

// Instant parsing used by JsonReader. The clinic's time service installs its
// own parser at start-up; an empty function restores parseIsoInstant.
// `readsCommonFormLikeIso`: the parser reads the form nearly every timestamp
// of the server has ("2025-03-10T13:00:00", with an optional fraction and an
// optional "Z" or ±HH:MM, years 1970 to 9999) to the same instant as
// parseIsoInstant. JsonReader then reads that form straight from the
// document's bytes, without a QString; every other text goes to the parser.
using InstantParser = std::function<std::optional<QDateTime>(const QString &)>;
APP_EXPORT void setInstantParser(InstantParser parser, bool readsCommonFormLikeIso = false);
APP_EXPORT std::optional<QDateTime> parseInstant(const QString &text);

// ---- Reading ---------------------------------------------------------------

// Conversions of one present, non-null value. Each throws JsonTypeError
// (JsonFormatError for unparsable texts) naming `path`.
// - QString: a JSON string.
// - bool: a JSON boolean (numbers are not booleans).
// - qint64 / int: a JSON number truncated toward zero (3.7 -> 3, -3.7 -> -3);
//   booleans are not numbers; non-finite values and values outside the
//   range of the type fail.
// - double: any JSON number.
// - QDate: a string read by parseIsoDate; QTime: by parseTimeOfDay;
//   QDateTime: an instant read by parseInstant (UTC).
// - QStringList: an array whose every element is a string.
// - JsonValue: any value, unchecked; Json: an owned copy of any value.
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, QString &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, bool &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, qint64 &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, int &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, double &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, QDate &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, QTime &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, QDateTime &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, QStringList &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, JsonValue &out);
APP_EXPORT void readJsonValue(const JsonValue &value, const QString &path, Json &out);

// The same conversions for a value that reads cleanly, without a path: false
// when the value is of another kind, out of range or unparsable (or of a type
// without a quick form), and the caller then goes through readJsonValue, which
// names the path in its error. Building a path for every key of every record
// of a page would cost more than reading the page.
APP_EXPORT bool tryReadJsonValue(const JsonValue &value, QString &out);
APP_EXPORT bool tryReadJsonValue(const JsonValue &value, bool &out);
APP_EXPORT bool tryReadJsonValue(const JsonValue &value, qint64 &out);
APP_EXPORT bool tryReadJsonValue(const JsonValue &value, int &out);
APP_EXPORT bool tryReadJsonValue(const JsonValue &value, double &out);
APP_EXPORT bool tryReadJsonValue(const JsonValue &value, QDate &out);
APP_EXPORT bool tryReadJsonValue(const JsonValue &value, QDateTime &out);
// The same instant as the QDateTime form, to the millisecond like it, without
// building a QDateTime (a year of appointments holds ten thousand of them).
APP_EXPORT bool tryReadJsonValue(const JsonValue &value, Instant &out);
template <class T>
bool tryReadJsonValue(const JsonValue &, T &)
{
    return false;
}

// What a list does with an element that is not a JSON object.
enum class OnBadItem {
    Fail, // the whole read fails (the rule for records)
    Skip, // the element is left out; an object element that fails to read still fails
};

APP_EXPORT QString jsonItemPath(const QString &listPath, qsizetype index);

class JsonReader;

template <class F>
using JsonItemResult = std::decay_t<std::invoke_result_t<F &, const JsonReader &>>;

// A strict reader over one JSON object. Built from a JsonValue it borrows the
// document (keep it alive while the reader is in use); built from a
// JsonDocument or an owned Json it keeps the parsed data alive itself.
// Copying is cheap. A parsed body converts to a reader, so a record's
// fromJson(const JsonReader &) takes the body directly.
//
// Keys are looked up from the member after the last one found, so a record
// that reads its keys in the server's order finds each at once.
class APP_EXPORT JsonReader
{
public:
    // Each throws JsonTypeError when the value is not a JSON object.
    JsonReader(const JsonValue &object, QString path = {});
    JsonReader(const JsonDocument &document, QString path = {});
    // Reads an owned value (through a document of its own: slower, for
    // values built in code or kept from a hub message).
    explicit JsonReader(const Json &object, QString path = {});

    // The object itself.
    JsonValue json() const { return _object; }
    // "items[3]": where this object sits in the body ("" at the top).
    QString path() const;
    // "items[3].startDate" for key "startDate" of the reader at "items[3]".
    QString keyPath(std::string_view key) const;

    // Present with a value other than null.
    bool has(std::string_view key) const;
    // Present at all, even holding null.
    bool containsKey(std::string_view key) const;
    // The raw value; null when the key is missing.
    JsonValue value(std::string_view key) const;

    // Required: missing or null throws JsonTypeError. T is any type
    // readJsonValue accepts.
    template <class T>
    T req(std::string_view key) const
    {
        const JsonValue v = value(key);
        if (v.is_null())
            throw JsonTypeError::missing(keyPath(key), expectedName<T>());
        T out{};
        if (!tryReadJsonValue(v, out))
            readJsonValue(v, keyPath(key), out);
        return out;
    }

    // Optional: missing or null gives nullopt; a value of another kind throws.
    template <class T>
    std::optional<T> opt(std::string_view key) const
    {
        const JsonValue v = value(key);
        if (v.is_null())
            return std::nullopt;
        T out{};
        if (!tryReadJsonValue(v, out))
            readJsonValue(v, keyPath(key), out);
        return out;
    }

    QString str(std::string_view key, const QString &def = {}) const;
    qint64 reqInt(std::string_view key) const;
    qint64 optInt(std::string_view key, qint64 def) const;
    double reqReal(std::string_view key) const;
    double optReal(std::string_view key, double def) const;
    bool reqBool(std::string_view key) const;
    bool optBool(std::string_view key, bool def = false) const;

    QDateTime reqInstant(std::string_view key) const;
    std::optional<QDateTime> optInstant(std::string_view key) const;
    QDate reqDate(std::string_view key) const;
    std::optional<QDate> optDate(std::string_view key) const;
    QTime reqTime(std::string_view key) const;
    std::optional<QTime> optTime(std::string_view key) const;

    // A nested object: required, or nullopt when missing or null.
    JsonReader obj(std::string_view key) const;
    std::optional<JsonReader> optObj(std::string_view key) const;

    // A list of records: each element must be an object and is handed to
    // `itemReader` as a reader at "key[i]". Missing or null gives an empty
    // list; any other non-array value throws.
    template <class F>
    QList<JsonItemResult<F>> list(std::string_view key, F &&itemReader,
                                  OnBadItem onBadItem = OnBadItem::Fail) const;
    // The same, but a missing or null list throws (a page's items).
    template <class F>
    QList<JsonItemResult<F>> reqList(std::string_view key, F &&itemReader,
                                     OnBadItem onBadItem = OnBadItem::Fail) const;

    // Lists of scalars; missing or null gives an empty list, every element
    // must be of the kind (null elements included).
    QStringList stringList(std::string_view key) const;
    QList<qint64> intList(std::string_view key) const;

    template <class T>
    static QString expectedName()
    {
        if constexpr (std::is_same_v<T, QString>)
            return QStringLiteral("a string");
        else if constexpr (std::is_same_v<T, bool>)
            return QStringLiteral("a boolean");
        else if constexpr (std::is_integral_v<T>)
            return QStringLiteral("an integer number");
        else if constexpr (std::is_floating_point_v<T>)
            return QStringLiteral("a number");
        else if constexpr (std::is_same_v<T, QDate>)
            return QStringLiteral("an ISO-8601 date");
        else if constexpr (std::is_same_v<T, QTime>)
            return QStringLiteral("a time of day HH:MM");
        else if constexpr (std::is_same_v<T, QDateTime>)
            return QStringLiteral("an ISO-8601 instant");
        else if constexpr (std::is_same_v<T, QStringList>)
            return QStringLiteral("an array of strings");
        else if constexpr (std::is_same_v<T, JsonReader>)
            return QStringLiteral("an object");
        else
            return QStringLiteral("a value");
    }

    // The reader of element `index` of a list at `listPath`; its path is
    // built only when an error names it.
    static JsonReader item(const JsonValue &object, const QString &listPath, qsizetype index,
                           const std::shared_ptr<const void> &keeper);
    const std::shared_ptr<const void> &keeper() const { return _keeper; }

private:
    JsonReader() = default;
    JsonReader nested(const JsonValue &object, std::string_view key) const;

    JsonValue _object;
    // The path is `_base`, followed by "." + `_key` or "[" + `_index` + "]"
    // when set: readers of nested objects and list items build it on demand.
    QString _base;
    std::string_view _key;
    qsizetype _index = -1;
    // Where the next key lookup starts (a position in the document).
    mutable std::size_t _cursor = 0;
    std::shared_ptr<const void> _keeper;
};

using Rd = JsonReader;

// Reads a top-level object: throws JsonTypeError when `value` is not one.
template <class F>
JsonItemResult<F> readJsonObject(const JsonValue &value, F &&reader)
{
    return std::invoke(reader, JsonReader(value));
}

template <class F>
JsonItemResult<F> readJsonObject(const JsonDocument &value, F &&reader)
{
    return std::invoke(reader, JsonReader(value));
}

template <class F>
JsonItemResult<F> readJsonObject(const Json &value, F &&reader)
{
    return std::invoke(reader, JsonReader(value));
}

// Reads an array of objects found at `path` (empty for a top-level array):
// elements at "path[i]". Throws when `array` is not an array. `keeper` keeps
// the document alive for readers that outlive the call.
template <class F>
QList<JsonItemResult<F>> readJsonObjectList(const JsonValue &array, F &&itemReader,
                                            OnBadItem onBadItem = OnBadItem::Fail,
                                            const QString &path = {},
                                            const std::shared_ptr<const void> &keeper = {})
{
    using T = JsonItemResult<F>;
    if (!array.is_array())
        throw JsonTypeError::wrongKind(path, QStringLiteral("an array of objects"), array);
    QList<T> out;
    out.reserve(qsizetype(array.size()));
    qsizetype index = 0;
    for (const JsonValue item : array.elements()) {
        if (!item.is_object()) {
            if (onBadItem == OnBadItem::Skip) {
                ++index;
                continue;
            }
            throw JsonTypeError::wrongKind(jsonItemPath(path, index), QStringLiteral("an object"), item);
        }
        out.append(std::invoke(itemReader, JsonReader::item(item, path, index, keeper)));
        ++index;
    }
    return out;
}

template <class F>
QList<JsonItemResult<F>> readJsonObjectList(const JsonDocument &array, F &&itemReader,
                                            OnBadItem onBadItem = OnBadItem::Fail, const QString &path = {})
{
    // The document lives until the list is read.
    return readJsonObjectList(array.root(), std::forward<F>(itemReader), onBadItem, path);
}

// An owned array, read through a document of its own.
template <class F>
QList<JsonItemResult<F>> readJsonObjectList(const Json &array, F &&itemReader,
                                            OnBadItem onBadItem = OnBadItem::Fail, const QString &path = {})
{
    const JsonDocument document(array);
    return readJsonObjectList(document.root(), std::forward<F>(itemReader), onBadItem, path);
}

// A top-level array of strings.
APP_EXPORT QStringList readJsonStringList(const JsonValue &array, const QString &path = {});
APP_EXPORT QStringList readJsonStringList(const Json &array, const QString &path = {});

template <class F>
QList<JsonItemResult<F>> JsonReader::list(std::string_view key, F &&itemReader, OnBadItem onBadItem) const
{
    const JsonValue v = value(key);
    if (v.is_null())
        return {};
    return readJsonObjectList(v, std::forward<F>(itemReader), onBadItem, keyPath(key), _keeper);
}

template <class F>
QList<JsonItemResult<F>> JsonReader::reqList(std::string_view key, F &&itemReader, OnBadItem onBadItem) const
{
    const JsonValue v = value(key);
    if (v.is_null())
        throw JsonTypeError::missing(keyPath(key), QStringLiteral("an array of objects"));
    return readJsonObjectList(v, std::forward<F>(itemReader), onBadItem, keyPath(key), _keeper);
}

// ---- Writing ---------------------------------------------------------------

// An ordered JSON object under construction. Putting a key twice replaces the
// value at the key's first position.
class APP_EXPORT JsonWriter
{
public:
    JsonWriter();

    JsonWriter &put(std::string_view key, const QString &value);
    // UTF-8 text, for literals.
    JsonWriter &put(std::string_view key, const char *utf8);
    JsonWriter &put(std::string_view key, bool value);
    // Integers are written as JSON integers ("3"), never "3.0".
    template <class T>
        requires(std::integral<T> && !std::same_as<T, bool>)
    JsonWriter &put(std::string_view key, T value)
    {
        return set(key, Json(static_cast<qint64>(value)));
    }
    // Reals (money) are written as JSON reals: 0 prints "0.0", 12.5 "12.5".
    // NaN and infinities print as null.
    template <class T>
        requires std::floating_point<T>
    JsonWriter &put(std::string_view key, T value)
    {
        return set(key, Json(static_cast<double>(value)));
    }
    JsonWriter &put(std::string_view key, const Json &value);
    // An owned copy of a value read from a document.
    JsonWriter &put(std::string_view key, const JsonValue &value);
    JsonWriter &put(std::string_view key, const JsonWriter &nested);
    JsonWriter &put(std::string_view key, const QStringList &values);
    // An instant, as putInstant.
    JsonWriter &put(std::string_view key, const QDateTime &instant);
    // A time of day, as putTime.
    JsonWriter &put(std::string_view key, const QTime &time);
    // A date has two written forms: choose putDate or putRecordDate.
    JsonWriter &put(std::string_view key, const QDate &date) = delete;

    // Records write every key: an absent value is written as null.
    template <class T>
    JsonWriter &put(std::string_view key, const std::optional<T> &value)
    {
        if (value)
            return put(key, *value);
        return putNull(key);
    }
    // Request bodies leave an absent value out.
    template <class T>
    JsonWriter &putIfPresent(std::string_view key, const std::optional<T> &value)
    {
        if (value)
            put(key, *value);
        return *this;
    }
    JsonWriter &putNull(std::string_view key);

    // "…T13:00:00.000Z"; an invalid or absent instant writes null.
    JsonWriter &putInstant(std::string_view key, const QDateTime &instant);
    JsonWriter &putInstant(std::string_view key, const std::optional<QDateTime> &instant);
    // "2025-03-10"; an invalid or absent date writes null.
    JsonWriter &putDate(std::string_view key, const QDate &date);
    JsonWriter &putDate(std::string_view key, const std::optional<QDate> &date);
    // Request bodies: "2025-03-10", or nothing when absent.
    JsonWriter &putDateIfPresent(std::string_view key, const std::optional<QDate> &date);
    // "2025-03-10T00:00:00.000", the form records write their dates in.
    JsonWriter &putRecordDate(std::string_view key, const QDate &date);
    JsonWriter &putRecordDate(std::string_view key, const std::optional<QDate> &date);
    // "09:05"; an invalid or absent time writes null.
    JsonWriter &putTime(std::string_view key, const QTime &time);
    JsonWriter &putTime(std::string_view key, const std::optional<QTime> &time);

    // An array built from `items`, each turned into a Json or a JsonWriter by `toJson`.
    template <class Range, class F>
    JsonWriter &putList(std::string_view key, const Range &items, F &&toJson)
    {
        Json array = Json::array();
        for (const auto &item : items) {
            decltype(auto) element = std::invoke(toJson, item);
            using E = std::decay_t<decltype(element)>;
            if constexpr (std::is_same_v<E, JsonWriter>)
                array.push_back(element.json());
            else if constexpr (std::is_same_v<E, QString>)
                array.push_back(element.toStdString());
            else
                array.push_back(Json(element));
        }
        return set(key, std::move(array));
    }

    bool contains(std::string_view key) const;
    Json json() const { return _object; }
    // Compact UTF-8 text.
    QByteArray dump() const;

private:
    JsonWriter &set(std::string_view key, Json value);

    Json _object;
};

using Wr = JsonWriter;

} // namespace core
