/*
 * Stores a wall-clock reading as a date plus the microseconds within that day. The field
 * constructors and the stepping methods go through fromMicrosOfDay(), which carries any excess
 * into the date, so the accessors can split the count by plain division.
 */
#include "core/civil_date_time.h"

#include "core/instant.h"

namespace core {

namespace {
QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// Years 0 to 9999 as four digits; others signed with six, the extended form
// our timestamp reader accepts back.
QString yearText(int year)
{
    if (year >= 0 && year <= 9999)
        return QString::number(year).rightJustified(4, QLatin1Char('0'));
    // The sign is put on after padding, so it stands before the zeros: -44 gives -000044 and 12345
    // gives +012345.
    const QString digits = QString::number(qAbs(year)).rightJustified(6, QLatin1Char('0'));
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}
} // namespace

// Widened to 64 bits before multiplying, because the microseconds of one day already exceed an
// int.
CivilDateTime::CivilDateTime(QDate date, int hour, int minute, int second, int millisecond, int microsecond)
    : CivilDateTime(fromMicrosOfDay(date, ((qint64(hour) * 60 + minute) * 60 + second) * 1'000'000LL
                                              + qint64(millisecond) * 1000 + microsecond))
{
}

// An invalid time counts as midnight.
CivilDateTime::CivilDateTime(QDate date, QTime time, int microsecond)
    : CivilDateTime(fromMicrosOfDay(date, qint64(time.isValid() ? time.msecsSinceStartOfDay() : 0) * 1000 + microsecond))
{
}

CivilDateTime CivilDateTime::fromMicrosOfDay(QDate date, qint64 microsOfDay)
{
    CivilDateTime result;
    // An invalid date drops the time as well, so invalid values compare equal.
    if (!date.isValid())
        return result;
    // 25:00 is 90,000,000,000 microseconds: one day is carried and 3,600,000,000 remain, which is
    // 01:00. Flooring, unlike truncation, takes -1 to the previous day's last microsecond.
    result._date = date.addDays(Instant::floorDiv(microsOfDay, microsPerDay));
    result._microsOfDay = Instant::floorMod(microsOfDay, microsPerDay);
    return result;
}

QTime CivilDateTime::time() const
{
    return QTime::fromMSecsSinceStartOfDay(int(_microsOfDay / 1000));
}

CivilDateTime CivilDateTime::addMicros(qint64 micros) const
{
    return fromMicrosOfDay(_date, _microsOfDay + micros);
}

QString CivilDateTime::toIsoString() const
{
    QString text = yearText(_date.year()) + QLatin1Char('-') + twoDigits(_date.month()) + QLatin1Char('-')
        + twoDigits(_date.day()) + QLatin1Char('T') + twoDigits(hour()) + QLatin1Char(':') + twoDigits(minute())
        + QLatin1Char(':') + twoDigits(second()) + QLatin1Char('.');
    // The remainder holds milliseconds and microseconds together: 5 ms and 7 µs print as 005007,
    // while 5 ms alone prints as 005.
    if (microsecond() != 0)
        text += QString::number(_microsOfDay % 1'000'000).rightJustified(6, QLatin1Char('0'));
    else
        text += QString::number(millisecond()).rightJustified(3, QLatin1Char('0'));
    return text;
}

QDebug operator<<(QDebug debug, const CivilDateTime &value)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "CivilDateTime(" << (value.isValid() ? value.toIsoString() : QStringLiteral("invalid")) << ')';
    return debug;
}

} // namespace core
