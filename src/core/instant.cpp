/*
 * Converts instants to and from UTC calendar fields, QDateTime and text. Calendar fields are
 * reached by splitting the microsecond count into days from the epoch and a remainder within the
 * day, while the QDateTime paths carry whole milliseconds only.
 */
#include "core/instant.h"

#include "core/civil_date_time.h"

namespace core {

namespace {
constexpr qint64 unixEpochJulianDay = 2'440'588;
}

Instant Instant::fromQDateTime(const QDateTime &dateTime)
{
    return fromMillis(dateTime.toMSecsSinceEpoch());
}

Instant Instant::fromUtcFields(const CivilDateTime &fields)
{
    Q_ASSERT(fields.isValid());
    // Q_ASSERT vanishes in release builds, so this check is what keeps invalid fields out of the
    // arithmetic there.
    if (!fields.isValid())
        return Instant();
    const qint64 days = fields.date().toJulianDay() - unixEpochJulianDay;
    return Instant(days * CivilDateTime::microsPerDay + fields.microsOfDay());
}

CivilDateTime Instant::utcFields() const
{
    // Plain division would round toward zero and leave a negative time of day before 1970. With
    // floorDiv, -1 microsecond becomes day -1 plus microsPerDay - 1.
    const qint64 days = floorDiv(_micros, CivilDateTime::microsPerDay);
    return CivilDateTime::fromMicrosOfDay(QDate::fromJulianDay(unixEpochJulianDay + days),
                                          floorMod(_micros, CivilDateTime::microsPerDay));
}

QDateTime Instant::toQDateTimeUtc() const
{
    // QTimeZone::utc() makes a new zone object on every call; a year's agenda
    // turns thousands of timestamps into date-times in one go.
    static const QTimeZone utc = QTimeZone::utc();
    return QDateTime::fromMSecsSinceEpoch(millis(), utc);
}

QString Instant::toIsoString() const
{
    return utcFields().toIsoString() + QLatin1Char('Z');
}

QDebug operator<<(QDebug debug, Instant instant)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Instant(" << instant.toIsoString() << ')';
    return debug;
}

} // namespace core
