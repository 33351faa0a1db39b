#pragma once

#include "app_export.h"
#include "core/civil_date_time.h"
#include "core/instant.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Calendar arithmetic of the agenda, the booking wizard and the month views.
// Dates are calendar days; every step is a step on the calendar, so a series
// keeps its weekday across daylight-saving changes.
namespace professional_calendar {

// The calendar day of a value: a wall value's own date, a date as it is, an
// instant's UTC date (no zone conversion; pass ClinicTime::wall(instant) for
// the clinic's day).
class APP_EXPORT CalendarDay
{
public:
    CalendarDay(QDate date) : _date(date) {}
    CalendarDay(const core::CivilDateTime &value) : _date(value.date()) {}
    CalendarDay(core::Instant instant) : _date(instant.utcFields().date()) {}
    // The date as the value itself carries it (a UTC QDateTime gives its UTC date).
    CalendarDay(const QDateTime &value) : _date(value.date()) {}

    QDate date() const { return _date; }

private:
    QDate _date;
};

// Level of a day in the month views; screens pick labels and colours by this
// order. `unknown`: the day's availability could not be read; it is drawn
// plain, neither free nor closed.
enum class DayAvailability { available, limited, scarce, disabled, unknown };

// Booking cadences as the server numbers them.
enum Cadence : int { once = 0, weekly = 1, everyTwoWeeks = 2, monthlyByWeekday = 3 };

// Both ends included, whatever the times of day involved.
struct APP_EXPORT CalendarDateRange {
    QDate start;
    QDate end;

    bool contains(CalendarDay value) const;
};

APP_EXPORT QDate dateOnly(CalendarDay value);
APP_EXPORT bool isSameDay(CalendarDay a, CalendarDay b);

// "Lun 3 mar".
APP_EXPORT QString formatShortDate(CalendarDay value);
// "Lunes 3 de marzo".
APP_EXPORT QString formatLongDate(CalendarDay value);
// "Marzo 2025".
APP_EXPORT QString formatMonthTitle(CalendarDay value);
// "L", "M", "M", "J", "V", "S", "D".
APP_EXPORT QStringList weekdayHeadersFor();
// 28 to 31.
APP_EXPORT int daysInMonth(CalendarDay value);
// Empty cells before day 1 in a Monday-first grid (0 to 6).
APP_EXPORT int leadingBlankDays(CalendarDay value);

// The first date on or after `value` that falls on `weekday` (1 Monday ... 7 Sunday).
APP_EXPORT QDate firstOnOrAfterWeekday(CalendarDay value, int weekday);
// The dates of a booking series starting at `value`: once gives the date
// itself; weekly 12 dates, every two weeks 8, monthly 6 on the same n-th
// weekday (months without it are skipped, at most 36 months looked at). A
// weekday outside 1 to 7 takes the date's own; the series starts on the first
// date on or after `value` with that weekday. Unknown cadences give the date.
APP_EXPORT QList<QDate> recurrenceDates(CalendarDay value, int cadence, int weekday);

} // namespace professional_calendar
