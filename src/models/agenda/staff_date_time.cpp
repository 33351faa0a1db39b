/*
 * Converts between wire date-time texts and QDateTime, where the time spec records whether the
 * text named a zone: UTC if it did, local time if not. format picks its output by that spec.
 */
#include "models/agenda/staff_date_time.h"

#include <QTime>
#include <QTimeZone>

namespace models::staff_date_time {

QDateTime parse(const QString &text, const QString &path)
{
    const std::optional<core::IsoDateTime> fields = core::parseIsoDateTime(text);
    if (!fields)
        throw core::JsonFormatError(path, QStringLiteral("an ISO-8601 date-time"));
    // QTime counts milliseconds, so finer digits are cut, not rounded: 123999 microseconds become
    // 123.
    const QTime time(fields->hour, fields->minute, fields->second, fields->microsecond / 1000);
    if (!fields->offsetSeconds)
        return QDateTime(fields->date, time, Qt::LocalTime);
    // The fields are the clock of the written offset; the instant is the same in UTC.
    const QDateTime atOffset(fields->date, time, QTimeZone(*fields->offsetSeconds));
    // For example, 10:00 at +02:00 becomes 08:00 UTC.
    return atOffset.toUTC();
}

QDateTime read(const core::JsonReader &reader, std::string_view key)
{
    return parse(reader.req<QString>(key), reader.keyPath(key));
}

QString format(const QDateTime &value)
{
    // A default-constructed record holds invalid dates, which give a null string here.
    if (!value.isValid())
        return {};
    if (value.timeSpec() == Qt::UTC)
        return core::formatInstant(value);
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace models::staff_date_time
