/*
 * Turns dated values into calendar days, labels them in Spanish, and works out month-grid offsets
 * and booking series. A series starts in recurrenceDates, which moves the date to the wanted
 * weekday with firstOnOrAfterWeekday and then steps by a fixed number of days or by the n-th
 * weekday of later months. Nothing is stored between calls.
 */
#include "services/agenda/professional_calendar.h"

#include "time/date_labels.h"
#include "time/spanish_dates.h"

namespace professional_calendar {

namespace {
constexpr int weeklyCount = 12;
constexpr int everyTwoWeeksCount = 8;
constexpr int monthlyCount = 6;
constexpr int monthlyLookAheadMonths = 36;

// The n-th `weekday` of the month that starts on `firstOfMonth`, or an invalid
// date when the month has no such day (a fifth Monday, say).
QDate nthWeekdayOfMonth(QDate firstOfMonth, int weekday, int n)
{
    const int firstWeekday = firstOfMonth.dayOfWeek();
    // In a month starting on Wednesday (3), the second Monday (1) is (1 - 3 + 7) % 7 + 1 + 7 = 13.
    const int day = ((weekday - firstWeekday + 7) % 7) + 1 + 7 * (n - 1);
    if (day > firstOfMonth.daysInMonth())
        return QDate();
    return QDate(firstOfMonth.year(), firstOfMonth.month(), day);
}

QList<QDate> monthlySeries(QDate first, int count)
{
    QList<QDate> dates{first};
    // Day 15 gives 14 / 7 + 1 = 3, the third such weekday.
    const int n = (first.day() - 1) / 7 + 1;
    // Kept on day 1 so that addMonths never has to shorten the day.
    QDate month(first.year(), first.month(), 1);
    for (int step = 0; step < monthlyLookAheadMonths && dates.size() < count; ++step) {
        month = month.addMonths(1);
        const QDate date = nthWeekdayOfMonth(month, first.dayOfWeek(), n);
        if (date.isValid())
            dates.append(date);
    }
    return dates;
}

QList<QDate> everyNDays(QDate first, int count, int days)
{
    QList<QDate> dates;
    dates.reserve(count);
    for (int k = 0; k < count; ++k)
        dates.append(first.addDays(qint64(days) * k));
    return dates;
}
} // namespace

bool CalendarDateRange::contains(CalendarDay value) const
{
    const QDate date = value.date();
    return !(date < start) && !(date > end);
}

QDate dateOnly(CalendarDay value)
{
    return value.date();
}

bool isSameDay(CalendarDay a, CalendarDay b)
{
    return a.date() == b.date();
}

QString formatShortDate(CalendarDay value)
{
    return date_labels::shortDate(value.date());
}

QString formatLongDate(CalendarDay value)
{
    return date_labels::longDate(value.date());
}

QString formatMonthTitle(CalendarDay value)
{
    const QDate date = value.date();
    return spanish_dates::capitalize(spanish_dates::monthName(date.month())) + QLatin1Char(' ')
        + QString::number(date.year());
}

QStringList weekdayHeadersFor()
{
    return spanish_dates::gridHeaders();
}

int daysInMonth(CalendarDay value)
{
    return value.date().daysInMonth();
}

int leadingBlankDays(CalendarDay value)
{
    const QDate date = value.date();
    // A month starting on Thursday (4) leaves 3 cells empty.
    return QDate(date.year(), date.month(), 1).dayOfWeek() - 1;
}

QDate firstOnOrAfterWeekday(CalendarDay value, int weekday)
{
    const QDate d0 = value.date();
    // From Thursday (4) to Monday (1) this is 4 days; a date already on the weekday gives 0.
    const int delta = ((weekday + 7 - d0.dayOfWeek()) % 7 + 7) % 7;
    return d0.addDays(delta);
}

QList<QDate> recurrenceDates(CalendarDay value, int cadence, int weekday)
{
    const QDate d0 = value.date();
    if (cadence == once)
        return {d0};
    // Checked after `once`, which ignores the weekday.
    if (weekday < 1 || weekday > 7)
        weekday = d0.dayOfWeek();
    const QDate first = firstOnOrAfterWeekday(d0, weekday);
    switch (cadence) {
    case weekly:
        return everyNDays(first, weeklyCount, 7);
    case everyTwoWeeks:
        return everyNDays(first, everyTwoWeeksCount, 14);
    case monthlyByWeekday:
        return monthlySeries(first, monthlyCount);
    default:
        // The date as given, not moved to the weekday.
        return {d0};
    }
}

} // namespace professional_calendar
