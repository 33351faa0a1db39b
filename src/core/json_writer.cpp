/*
 * Values are gathered into one owned JSON object, key by key, and then serialized to bytes. The
 * put functions turn their argument into a Json and store it through set, which returns the writer
 * so that calls can be chained. Dates and times are checked first, and an absent or invalid one
 * becomes null, except in putDateIfPresent. Serializing only reads the object, so more keys can be
 * added afterwards.
 */
#include "core/json.h"

// Ordered writing: the compact text of owned values and JsonWriter, which
// builds the objects of request bodies and of records written back.

namespace core {

QByteArray dumpJson(const Json &value)
{
    // Strings built from QString are valid UTF-8; replacing keeps a stray
    // invalid byte from turning into an exception in a send path.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// ---- JsonWriter -------------------------------------------------------------------

JsonWriter::JsonWriter() : _object(Json::object()) {}

// A key set twice keeps a single entry holding the later value.
JsonWriter &JsonWriter::set(std::string_view key, Json value)
{
    _object[std::string(key)] = std::move(value);
    return *this;
}

// A null QString is written as "", not as null.
JsonWriter &JsonWriter::put(std::string_view key, const QString &value)
{
    return set(key, Json(value.toStdString()));
}

// Without this overload a string literal would pick the bool one, since pointer to bool is a
// standard conversion and beats building a QString.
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

// The value is copied out in full, so the writer does not depend on the document it came from.
JsonWriter &JsonWriter::put(std::string_view key, const JsonValue &value)
{
    return set(key, value.toJson());
}

// Copies the nested object as it is now; later changes to nested do not show here.
JsonWriter &JsonWriter::put(std::string_view key, const JsonWriter &nested)
{
    return set(key, nested._object);
}

// An empty list gives [], not null.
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

// With no valid date the key is left untouched, so a value put under it earlier stays.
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

// True also for a key whose value is null.
bool JsonWriter::contains(std::string_view key) const
{
    return _object.contains(key);
}

// A writer that was given nothing yields {}, because the constructor starts from an empty object.
QByteArray JsonWriter::dump() const
{
    return dumpJson(_object);
}

} // namespace core

