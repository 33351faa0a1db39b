/*
 * Checks the calendar arithmetic and the Spanish date texts of professional_calendar against fixed
 * civil dates. Qt Test calls a slot whose name ends in _data first, then runs the slot of the same
 * name once for each row of that table. Several checks repeat a call with the same date wrapped in
 * a late-evening CivilDateTime, so a time of day that leaks into the date arithmetic shows up as a
 * mismatch. The tests share no state and set no time zone, so their order does not matter.
 */
#include "core/civil_date_time.h"
#include "core/instant.h"
#include "services/agenda/professional_calendar.h"

#include <QTest>

using core::CivilDateTime;
using core::Instant;
namespace pc = professional_calendar;

namespace {
// Keeps the order of the texts. A mistyped one does not throw: QDate::fromString gives an invalid
// date, which stays in the list and makes the row that uses it fail on comparison.
QList<QDate> dates(std::initializer_list<const char *> isoDates)
{
    QList<QDate> result;
    for (const char *text : isoDates)
        result.append(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
    return result;
}
} // namespace

Q_DECLARE_METATYPE(QList<QDate>)

class TestProfessionalCalendar : public QObject
{
    Q_OBJECT

private slots:
    void dateOnlyKeepsTheValuesOwnFields()
    {
        QCOMPARE(pc::dateOnly(CivilDateTime(QDate(2025, 3, 9), 23, 59, 59, 999, 999)), QDate(2025, 3, 9));
        // An instant's own (UTC) date: 02:30 UTC on the 10th is the 10th, not the clinic's 9th.
        const Instant instant = Instant::fromUtcFields(CivilDateTime(QDate(2025, 3, 10), 2, 30));
        QCOMPARE(pc::dateOnly(instant), QDate(2025, 3, 10));
        QCOMPARE(pc::dateOnly(QDate(2025, 3, 10)), QDate(2025, 3, 10));
        // The UTC QDateTime must be read by its own fields. Converted to local time on a machine
        // at UTC-3, 02:30 on the 10th would become 23:30 on the 9th.
        QCOMPARE(pc::dateOnly(instant.toQDateTimeUtc()), QDate(2025, 3, 10));
    }

    void isSameDay()
    {
        QVERIFY(pc::isSameDay(CivilDateTime(QDate(2025, 3, 9)), CivilDateTime(QDate(2025, 3, 9), 23, 59)));
        QVERIFY(pc::isSameDay(QDate(2025, 3, 9), CivilDateTime(QDate(2025, 3, 9), 12)));
        // Only a minute separates these two values, yet midnight lies between them, so closeness
        // in time must not count as the same day.
        QVERIFY(!pc::isSameDay(CivilDateTime(QDate(2025, 3, 9), 23, 59), CivilDateTime(QDate(2025, 3, 10))));
        // Same day and month in another year, then the same day number in another month: a
        // comparison that drops one of the fields passes one of these two by mistake.
        QVERIFY(!pc::isSameDay(QDate(2025, 3, 9), QDate(2024, 3, 9)));
        QVERIFY(!pc::isSameDay(QDate(2025, 3, 9), QDate(2025, 4, 9)));
    }

    void rangeIncludesBothEnds_data()
    {
        QTest::addColumn<CivilDateTime>("value");
        QTest::addColumn<bool>("inside");
        QTest::newRow("start at midnight") << CivilDateTime(QDate(2025, 3, 10)) << true;
        QTest::newRow("start late") << CivilDateTime(QDate(2025, 3, 10), 23, 59, 59, 999, 999) << true;
        QTest::newRow("middle") << CivilDateTime(QDate(2025, 3, 12), 12) << true;
        QTest::newRow("end at midnight") << CivilDateTime(QDate(2025, 3, 16)) << true;
        QTest::newRow("end just before midnight") << CivilDateTime(QDate(2025, 3, 16), 23, 59, 59, 999, 999) << true;
        // This row and the next sit just outside the range: the last moment of the 9th and
        // midnight of the 17th. Together with the two end rows they pin both limits.
        QTest::newRow("the day before") << CivilDateTime(QDate(2025, 3, 9), 23, 59, 59, 999, 999) << false;
        QTest::newRow("the day after") << CivilDateTime(QDate(2025, 3, 17)) << false;
        // The 12th of March falls between the 10th and the 16th by month and day, so this row
        // fails if the year is left out of the comparison.
        QTest::newRow("a year later") << CivilDateTime(QDate(2026, 3, 12)) << false;
    }

    void rangeIncludesBothEnds()
    {
        QFETCH(CivilDateTime, value);
        QFETCH(bool, inside);
        // Seven days, 10 to 16 March. The last day counts until its end, so 23:59:59 on the 16th
        // is still inside although it is later than that date's midnight.
        const pc::CalendarDateRange range{QDate(2025, 3, 10), QDate(2025, 3, 16)};
        QCOMPARE(range.contains(value), inside);
        QCOMPARE(range.contains(value.date()), inside);
    }

    void singleDayRange()
    {
        // Equal ends make a range of one day, not an empty one. Clocks in much of Europe skip
        // 02:30 on this date, but a civil time has no zone and must still be accepted.
        const pc::CalendarDateRange day{QDate(2025, 3, 30), QDate(2025, 3, 30)};
        QVERIFY(day.contains(CivilDateTime(QDate(2025, 3, 30), 2, 30)));
        QVERIFY(!day.contains(QDate(2025, 3, 31)));
    }

    void dateTexts_data()
    {
        // The twelve rows cover the twelve months and, between them, the seven weekdays. Texts
        // given as plain literals are stored by Qt Test as QString from UTF-8, which is why the
        // accents compare correctly and the columns must be QString.
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("longText");
        QTest::addColumn<QString>("title");
        QTest::newRow("January") << QDate(2025, 1, 1) << "Mié 1 ene" << "Miércoles 1 de enero" << "Enero 2025";
        QTest::newRow("February") << QDate(2025, 2, 3) << "Lun 3 feb" << "Lunes 3 de febrero" << "Febrero 2025";
        QTest::newRow("March") << QDate(2025, 3, 4) << "Mar 4 mar" << "Martes 4 de marzo" << "Marzo 2025";
        QTest::newRow("April") << QDate(2025, 4, 10) << "Jue 10 abr" << "Jueves 10 de abril" << "Abril 2025";
        QTest::newRow("May") << QDate(2025, 5, 16) << "Vie 16 may" << "Viernes 16 de mayo" << "Mayo 2025";
        QTest::newRow("June") << QDate(2025, 6, 21) << "Sáb 21 jun" << "Sábado 21 de junio" << "Junio 2025";
        QTest::newRow("July") << QDate(2025, 7, 27) << "Dom 27 jul" << "Domingo 27 de julio" << "Julio 2025";
        QTest::newRow("August") << QDate(2025, 8, 6) << "Mié 6 ago" << "Miércoles 6 de agosto" << "Agosto 2025";
        QTest::newRow("September") << QDate(2025, 9, 30) << "Mar 30 sep" << "Martes 30 de septiembre" << "Septiembre 2025";
        QTest::newRow("October") << QDate(2025, 10, 26) << "Dom 26 oct" << "Domingo 26 de octubre" << "Octubre 2025";
        QTest::newRow("November") << QDate(2025, 11, 7) << "Vie 7 nov" << "Viernes 7 de noviembre" << "Noviembre 2025";
        QTest::newRow("December") << QDate(2026, 12, 31) << "Jue 31 dic" << "Jueves 31 de diciembre" << "Diciembre 2026";
    }

    void dateTexts()
    {
        QFETCH(QDate, date);
        QFETCH(QString, shortText);
        QFETCH(QString, longText);
        QFETCH(QString, title);
        QCOMPARE(pc::formatShortDate(date), shortText);
        QCOMPARE(pc::formatLongDate(date), longText);
        QCOMPARE(pc::formatMonthTitle(date), title);
        // The same three texts must come out at 23:45, so the formatters may neither print the
        // time nor let it move the date.
        const CivilDateTime lateEvening(date, 23, 45);
        QCOMPARE(pc::formatShortDate(lateEvening), shortText);
        QCOMPARE(pc::formatLongDate(lateEvening), longText);
        QCOMPARE(pc::formatMonthTitle(lateEvening), title);
    }

    void gridHeaders()
    {
        // Weeks start on Monday, which is the order the blank count in monthGrid relies on. The
        // two M entries are martes and miércoles.
        QCOMPARE(pc::weekdayHeadersFor(), (QStringList{"L", "M", "M", "J", "V", "S", "D"}));
    }

    void monthGrid_data()
    {
        QTest::addColumn<QDate>("anyDayOfMonth");
        QTest::addColumn<int>("days");
        // Blanks are the cells before the 1st in a Monday-first grid, that is, the ISO weekday of
        // the 1st minus one. January 2025 starts on a Wednesday (3), which gives 2; a Monday start
        // gives 0 and a Sunday start 6.
        QTest::addColumn<int>("blanks");
        QTest::newRow("January 2025, starts Wednesday") << QDate(2025, 1, 15) << 31 << 2;
        // 28 February 2025 is a Friday and would give 4 if its own weekday were used. The expected
        // 5 comes from Saturday the 1st, so the date must first be taken back to the start of its
        // month.
        QTest::newRow("February 2025, starts Saturday") << QDate(2025, 2, 28) << 28 << 5;
        QTest::newRow("March 2025, starts Saturday") << QDate(2025, 3, 30) << 31 << 5;
        QTest::newRow("April 2025, starts Tuesday") << QDate(2025, 4, 1) << 30 << 1;
        QTest::newRow("May 2025, starts Thursday") << QDate(2025, 5, 31) << 31 << 3;
        QTest::newRow("June 2025, starts Sunday") << QDate(2025, 6, 10) << 30 << 6;
        QTest::newRow("July 2025, starts Tuesday") << QDate(2025, 7, 4) << 31 << 1;
        QTest::newRow("August 2025, starts Friday") << QDate(2025, 8, 20) << 31 << 4;
        QTest::newRow("September 2025, starts Monday") << QDate(2025, 9, 9) << 30 << 0;
        QTest::newRow("October 2025, starts Wednesday") << QDate(2025, 10, 26) << 31 << 2;
        QTest::newRow("November 2025, starts Saturday") << QDate(2025, 11, 2) << 30 << 5;
        QTest::newRow("December 2025, starts Monday") << QDate(2025, 12, 25) << 31 << 0;
        QTest::newRow("February 2024, leap") << QDate(2024, 2, 1) << 29 << 3;
        // Century years are leap years only when divisible by 400, hence 29 days for 2000 and, in
        // the next row, 28 for 2100.
        QTest::newRow("February 2000, leap century") << QDate(2000, 2, 1) << 29 << 1;
        QTest::newRow("February 2100, common century") << QDate(2100, 2, 1) << 28 << 0;
    }

    void monthGrid()
    {
        QFETCH(QDate, anyDayOfMonth);
        QFETCH(int, days);
        QFETCH(int, blanks);
        QCOMPARE(pc::daysInMonth(anyDayOfMonth), days);
        QCOMPARE(pc::leadingBlankDays(anyDayOfMonth), blanks);
        QCOMPARE(pc::leadingBlankDays(CivilDateTime(anyDayOfMonth, 22)), blanks);
    }

    void firstOnOrAfterWeekday_data()
    {
        QTest::addColumn<QDate>("from");
        // Weekdays run from 1 for Monday to 7 for Sunday, as in QDate::dayOfWeek. The result lies
        // 0 to 6 days ahead: from Wednesday (3) to Monday (1) is (1 - 3 + 7) % 7 = 5 days, so the
        // 12th leads to the 17th.
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("Monday to Monday is the same day") << QDate(2025, 3, 17) << 1 << QDate(2025, 3, 17);
        QTest::newRow("Wednesday to Monday") << QDate(2025, 3, 12) << 1 << QDate(2025, 3, 17);
        QTest::newRow("Wednesday to Sunday") << QDate(2025, 3, 12) << 7 << QDate(2025, 3, 16);
        QTest::newRow("Sunday to Saturday") << QDate(2025, 3, 16) << 6 << QDate(2025, 3, 22);
        QTest::newRow("across a month end") << QDate(2025, 1, 30) << 2 << QDate(2025, 2, 4);
        QTest::newRow("into the spring-forward Sunday") << QDate(2025, 3, 28) << 7 << QDate(2025, 3, 30);
        QTest::newRow("across the spring-forward Sunday") << QDate(2025, 3, 29) << 1 << QDate(2025, 3, 31);
        QTest::newRow("across the fall-back Sunday") << QDate(2025, 10, 25) << 1 << QDate(2025, 10, 27);
    }

    void firstOnOrAfterWeekday()
    {
        QFETCH(QDate, from);
        QFETCH(int, weekday);
        QFETCH(QDate, expected);
        QCOMPARE(pc::firstOnOrAfterWeekday(from, weekday), expected);
        // Even at 23:30 the start day itself still qualifies; the late hour must not push the
        // answer on by a week.
        QCOMPARE(pc::firstOnOrAfterWeekday(CivilDateTime(from, 23, 30), weekday), expected);
    }

    void recurrenceDates_data()
    {
        QTest::addColumn<QDate>("start");
        // Cadence 1 gives 12 weekly dates, 2 gives 8 dates two weeks apart and 3 gives 6 monthly
        // ones. The other values tested, 0, 4 and -1, give just the start date.
        QTest::addColumn<int>("cadence");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QList<QDate>>("expected");
        const QDate wednesday(2025, 3, 12);
        QTest::newRow("weekly from a Wednesday on Mondays")
            << wednesday << 1 << 1
            << dates({"2025-03-17", "2025-03-24", "2025-03-31", "2025-04-07", "2025-04-14", "2025-04-21", "2025-04-28",
                      "2025-05-05", "2025-05-12", "2025-05-19", "2025-05-26", "2025-06-02"});
        QTest::newRow("every two weeks on Mondays")
            << wednesday << 2 << 1
            << dates({"2025-03-17", "2025-03-31", "2025-04-14", "2025-04-28", "2025-05-12", "2025-05-26", "2025-06-09",
                      "2025-06-23"});
        // The monthly rank comes from the aligned date, not the start: the 12th is a second
        // Wednesday, but the first Monday from there is the 17th, and (17 - 1) / 7 + 1 = 3.
        QTest::newRow("monthly, third Monday")
            << wednesday << 3 << 1
            << dates({"2025-03-17", "2025-04-21", "2025-05-19", "2025-06-16", "2025-07-21", "2025-08-18"});
        // April and May 2025 have four Mondays, so the series jumps from 31 March to 30 June.
        // Skipped months do not use up the count: six dates are still returned, here spread over
        // 16 months.
        QTest::newRow("monthly, fifth Monday skips months without one")
            << QDate(2025, 3, 31) << 3 << 1
            << dates({"2025-03-31", "2025-06-30", "2025-09-29", "2025-12-29", "2026-03-30", "2026-06-29"});
        QTest::newRow("monthly, first Sunday")
            << QDate(2025, 1, 1) << 3 << 7
            << dates({"2025-01-05", "2025-02-02", "2025-03-02", "2025-04-06", "2025-05-04", "2025-06-01"});
        QTest::newRow("monthly across a year end")
            << QDate(2025, 11, 11) << 3 << 2
            << dates({"2025-11-11", "2025-12-09", "2026-01-13", "2026-02-10", "2026-03-10", "2026-04-14"});
        // A weekday outside 1 to 7 falls back to that of the start date, so no alignment takes
        // place and the series begins on the start itself.
        QTest::newRow("weekday 0 keeps the date's own")
            << wednesday << 2 << 0
            << dates({"2025-03-12", "2025-03-26", "2025-04-09", "2025-04-23", "2025-05-07", "2025-05-21", "2025-06-04",
                      "2025-06-18"});
        QTest::newRow("weekday 8 keeps the date's own")
            << wednesday << 3 << 8
            << dates({"2025-03-12", "2025-04-09", "2025-05-14", "2025-06-11", "2025-07-09", "2025-08-13"});
        QTest::newRow("once ignores the weekday") << wednesday << 0 << 1 << dates({"2025-03-12"});
        QTest::newRow("unknown cadence gives the date unaligned") << wednesday << 4 << 1 << dates({"2025-03-12"});
        QTest::newRow("negative cadence") << wednesday << -1 << 5 << dates({"2025-03-12"});
        // Weeks that hold a daylight-saving change in Europe or, historically, in the Americas.
        QTest::newRow("weekly through the spring-forward week")
            << QDate(2025, 3, 24) << 1 << 1
            << dates({"2025-03-24", "2025-03-31", "2025-04-07", "2025-04-14", "2025-04-21", "2025-04-28", "2025-05-05",
                      "2025-05-12", "2025-05-19", "2025-05-26", "2025-06-02", "2025-06-09"});
        QTest::newRow("weekly through the fall-back week")
            << QDate(2025, 10, 20) << 1 << 1
            << dates({"2025-10-20", "2025-10-27", "2025-11-03", "2025-11-10", "2025-11-17", "2025-11-24", "2025-12-01",
                      "2025-12-08", "2025-12-15", "2025-12-22", "2025-12-29", "2026-01-05"});
        QTest::newRow("Sundays through both changes")
            << QDate(2025, 3, 23) << 2 << 7
            << dates({"2025-03-23", "2025-04-06", "2025-04-20", "2025-05-04", "2025-05-18", "2025-06-01", "2025-06-15",
                      "2025-06-29"});
        // Fourteen days after 19 October is 2 November. Counting elapsed hours across a clock
        // change could land on the neighbouring day; counting civil days cannot.
        QTest::newRow("every two weeks over the October change")
            << QDate(2025, 10, 19) << 2 << 7
            << dates({"2025-10-19", "2025-11-02", "2025-11-16", "2025-11-30", "2025-12-14", "2025-12-28", "2026-01-11",
                      "2026-01-25"});
        // 30 March is both the last and the fifth Sunday, and the fifth is what repeats. April is
        // therefore passed over, since its last Sunday, the 27th, is only the fourth.
        QTest::newRow("monthly on the last Sunday of March")
            << QDate(2025, 3, 30) << 3 << 7
            << dates({"2025-03-30", "2025-06-29", "2025-08-31", "2025-11-30", "2026-03-29", "2026-05-31"});
    }

    void recurrenceDates()
    {
        QFETCH(QDate, start);
        QFETCH(int, cadence);
        QFETCH(int, weekday);
        QFETCH(QList<QDate>, expected);
        QCOMPARE(pc::recurrenceDates(start, cadence, weekday), expected);
        QCOMPARE(pc::recurrenceDates(CivilDateTime(start, 23, 30), cadence, weekday), expected);
    }

    void fifthWeekdaySeriesKeepsItsRank()
    {
        // 29 February 2020 is a fifth Saturday; the series takes only fifth Saturdays.
        const QList<QDate> leap = pc::recurrenceDates(QDate(2020, 2, 29), 3, 6);
        // The size check guards the loop below, which would pass without testing anything on an
        // empty list.
        QCOMPARE(leap.size(), 6);
        QCOMPARE(leap.first(), QDate(2020, 2, 29));
        for (const QDate &date : leap) {
            QCOMPARE(date.dayOfWeek(), 6);
            // Days 1 to 7 have rank 1, 8 to 14 rank 2, and so on; for the 29th this is 28 / 7 + 1
            // = 5.
            QCOMPARE((date.day() - 1) / 7 + 1, 5);
        }
    }
};

// Runs under QCoreApplication, so no display is needed. The .moc include has to follow the class,
// because a Q_OBJECT class defined in a .cpp gets its meta-object code that way.
QTEST_GUILESS_MAIN(TestProfessionalCalendar)
#include "test_professional_calendar.moc"
