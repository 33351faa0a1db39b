#pragma once

#include "app_export.h"

#include <QDate>
#include <QDebug>
#include <QString>
#include <QTime>

#include <compare>

namespace core {

// A wall-clock reading without a zone: the clinic's or the device's fields.
// Wall values are compared, formatted and stepped on the calendar among
// themselves; turning one into an instant always names the zone it belongs to.
class APP_EXPORT CivilDateTime
{
public:
    static constexpr qint64 microsPerDay = 86'400'000'000LL;

    // An invalid value (no date).
    CivilDateTime() = default;
    // Fields beyond their range carry over (25:00 is 01:00 of the next day).
    explicit CivilDateTime(QDate date, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
                           int microsecond = 0);
    // `microsecond` is the part below the millisecond (0 to 999).
    CivilDateTime(QDate date, QTime time, int microsecond = 0);

    // Microseconds beyond one day (or below zero) move to the following (previous) days.
    static CivilDateTime fromMicrosOfDay(QDate date, qint64 microsOfDay);
    static CivilDateTime atMidnight(QDate date) { return fromMicrosOfDay(date, 0); }

    bool isValid() const { return _date.isValid(); }

    QDate date() const { return _date; }
    // Time of day to the millisecond.
    QTime time() const;
    qint64 microsOfDay() const { return _microsOfDay; }

    int year() const { return _date.year(); }
    int month() const { return _date.month(); }
    int day() const { return _date.day(); }
    // 1 Monday ... 7 Sunday.
    int weekday() const { return _date.dayOfWeek(); }
    int hour() const { return int(_microsOfDay / 3'600'000'000LL); }
    int minute() const { return int(_microsOfDay / 60'000'000LL % 60); }
    int second() const { return int(_microsOfDay / 1'000'000 % 60); }
    int millisecond() const { return int(_microsOfDay / 1000 % 1000); }
    int microsecond() const { return int(_microsOfDay % 1000); }

    // Calendar steps: the same wall time on another day, whatever the length of
    // the days in between.
    CivilDateTime addDays(qint64 days) const { return fromMicrosOfDay(_date.addDays(days), _microsOfDay); }
    // Plain wall-clock arithmetic (no zone involved).
    CivilDateTime addMicros(qint64 micros) const;
    CivilDateTime addSecs(qint64 secs) const { return addMicros(secs * 1'000'000); }
    CivilDateTime startOfDay() const { return atMidnight(_date); }

    // "YYYY-MM-DDTHH:MM:SS.mmm" (six fraction digits when there are microseconds
    // below the millisecond); no zone designator.
    QString toIsoString() const;

    friend bool operator==(const CivilDateTime &a, const CivilDateTime &b)
    {
        return a._date == b._date && a._microsOfDay == b._microsOfDay;
    }
    friend std::strong_ordering operator<=>(const CivilDateTime &a, const CivilDateTime &b)
    {
        if (auto c = a._date.toJulianDay() <=> b._date.toJulianDay(); c != 0)
            return c;
        return a._microsOfDay <=> b._microsOfDay;
    }

private:
    QDate _date;
    qint64 _microsOfDay = 0;
};

APP_EXPORT QDebug operator<<(QDebug debug, const CivilDateTime &value);

} // namespace core
