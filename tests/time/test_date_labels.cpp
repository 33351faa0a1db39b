/*
 * Checks the Spanish date and time labels shown for clinic events and chat messages, with the
 * clinic's zone and current time pinned so that results don't depend on the machine's clock.
 * ClinicTime holds the zone, clock and device zone as shared static state, which init() sets
 * before a test function or data row and cleanup() resets after it. Tests that need another "now"
 * call setClinicNow() first, then compare labels with literal text. Data functions supply rows to
 * the test of the same name. Many expectations are repeated for a wall time, an Instant and a UTC
 * QDateTime, which must agree.
 */
#include "fakes/fake_device_zone.h"
#include "fakes/fake_scheduler.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"

#include <QTest>

#include <memory>

using core::CivilDateTime;
using core::Instant;

namespace {
// The fields are read as UTC, so in Montevideo, three hours behind, utc(2025, 3, 1, 3) is midnight
// on 1 March and one minute less falls on 28 February.
Instant utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return Instant::fromUtcFields(CivilDateTime(QDate(y, mo, d), h, mi, s));
}

// A wall time carries no zone; it becomes a moment only through ClinicTime's current zone.
CivilDateTime civil(int y, int mo, int d, int h = 0, int mi = 0)
{
    return CivilDateTime(QDate(y, mo, d), h, mi);
}

// Both lists are indexed by month number minus one, so their order must stay January to December.
const QStringList monthAbbreviations = {"ene", "feb", "mar", "abr", "may", "jun",
                                        "jul", "ago", "sep", "oct", "nov", "dic"};
const QStringList monthNames = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
} // namespace

// QTest::addColumn and QFETCH need these types known to Qt's meta-type system.
Q_DECLARE_METATYPE(core::Instant)
Q_DECLARE_METATYPE(core::CivilDateTime)

class TestDateLabels : public QObject
{
    Q_OBJECT

private:
    // Owned here while ClinicTime gets the raw pointer, so it has to outlive the use of that
    // clock.
    std::unique_ptr<FakeScheduler> _clock;
    // A zone that no test uses for the clinic. A label built on device time would show: 02:30 UTC
    // is 08:00 in Kolkata but 23:30 the day before in Montevideo.
    FakeDeviceZone _deviceZone{"Asia/Kolkata"};

    // Puts the clinic's wall clock at `clinicNow` in `zone`.
    void setClinicNow(const QString &zone, const CivilDateTime &clinicNow)
    {
        // The zone goes first because instantFromWall() takes no zone argument: 15:00 in
        // Montevideo is 18:00 UTC, while the same wall time in Madrid is another instant.
        ClinicTime::setTimeZoneId(zone);
        _clock = std::make_unique<FakeScheduler>(ClinicTime::instantFromWall(clinicNow).micros());
        ClinicTime::setClock(_clock.get());
    }

private slots:
    void init()
    {
        // Qt Test runs init() before each data row too, so a zone or clock set by one row doesn't
        // carry over into the next.
        ClinicTime::resetForTests();
        ClinicTime::setDeviceZone(&_deviceZone);
        // Friday 14 March 2025, 15:00 in Montevideo.
        setClinicNow(QStringLiteral("America/Montevideo"), civil(2025, 3, 14, 15));
    }

    void cleanup() { ClinicTime::resetForTests(); }

    void everyMonth_data()
    {
        QTest::addColumn<int>("month");
        for (int m = 1; m <= 12; ++m)
            QTest::newRow(qPrintable(monthNames[m - 1])) << m;
    }

    void everyMonth()
    {
        QFETCH(int, month);
        // The 5th of each month of 2025 and its weekday.
        const QDate date(2025, month, 5);
        // QDate::dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one below. 5
        // January 2025 is a Sunday: 7 - 1 = 6 gives "Dom".
        static const QStringList weekdayAbbreviations = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
        static const QStringList weekdayNames = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
        const QString abbreviation = monthAbbreviations[month - 1];
        const QString name = monthNames[month - 1];
        const QString weekdayShort = weekdayAbbreviations[date.dayOfWeek() - 1];
        const QString weekdayLong = weekdayNames[date.dayOfWeek() - 1];

        QCOMPARE(date_labels::shortDate(date), weekdayShort + " 5 " + abbreviation);
        QCOMPARE(date_labels::dayMonth(date), "5 " + abbreviation);
        QCOMPARE(date_labels::longDate(date), weekdayLong + " 5 de " + name);
        QCOMPARE(date_labels::monthName(date), name);
        // The time of day must not affect the date text, even one minute before midnight.
        QCOMPARE(date_labels::shortDate(CivilDateTime(date, 23, 59)), date_labels::shortDate(date));
        QCOMPARE(date_labels::monthName(CivilDateTime(date, 12)), name);
    }

    // Whole literals, as a check apart from everyMonth(), which joins its expected text from
    // lists. The year is never written but does decide the weekday: 5 January is a Sunday in 2025
    // and a Monday in 2026.
    void monthLiterals()
    {
        QCOMPARE(date_labels::shortDate(QDate(2025, 1, 5)), QStringLiteral("Dom 5 ene"));
        QCOMPARE(date_labels::longDate(QDate(2026, 1, 5)), QStringLiteral("Lunes 5 de enero"));
        QCOMPARE(date_labels::dayMonth(QDate(2025, 9, 30)), QStringLiteral("30 sep"));
        QCOMPARE(date_labels::monthName(QDate(2025, 9, 1)), QStringLiteral("septiembre"));
    }

    void everyWeekday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("longText");
        QTest::addColumn<QString>("chatWhenText");
        // The week of Monday 3 March 2025, seen on Sunday 9 March at 20:00.
        QTest::newRow("Lunes") << QDate(2025, 3, 3) << "Lun 3 mar" << "Lunes 3 de marzo" << "lun";
        QTest::newRow("Martes") << QDate(2025, 3, 4) << "Mar 4 mar" << "Martes 4 de marzo" << "mar";
        QTest::newRow("Miércoles") << QDate(2025, 3, 5) << "Mié 5 mar" << "Miércoles 5 de marzo" << "mié";
        QTest::newRow("Jueves") << QDate(2025, 3, 6) << "Jue 6 mar" << "Jueves 6 de marzo" << "jue";
        QTest::newRow("Viernes") << QDate(2025, 3, 7) << "Vie 7 mar" << "Viernes 7 de marzo" << "vie";
        QTest::newRow("Sábado") << QDate(2025, 3, 8) << "Sáb 8 mar" << "Sábado 8 de marzo" << "sáb";
        // Sunday is the current day here, so chatWhen gives the time instead of a weekday.
        QTest::newRow("Domingo") << QDate(2025, 3, 9) << "Dom 9 mar" << "Domingo 9 de marzo" << "10:15";
    }

    void everyWeekday()
    {
        QFETCH(QDate, date);
        QFETCH(QString, shortText);
        QFETCH(QString, longText);
        QFETCH(QString, chatWhenText);
        // Replaces the Friday set by init(). From Sunday evening, Monday is six days back yet
        // still in the same Monday-to-Sunday week, so it keeps its weekday name.
        setClinicNow(QStringLiteral("America/Montevideo"), civil(2025, 3, 9, 20));
        QCOMPARE(date_labels::shortDate(date), shortText);
        QCOMPARE(date_labels::longDate(date), longText);
        QCOMPARE(date_labels::chatWhen(CivilDateTime(date, 10, 15)), chatWhenText);
    }

    void clockTimeIsOnTheClinicClock_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<Instant>("instant");
        QTest::addColumn<QString>("expected");
        // 02:30 minus three hours crosses midnight, giving 23:30 on 28 February.
        QTest::newRow("Montevideo evening before") << "America/Montevideo" << utc(2025, 3, 1, 2, 30) << "23:30";
        QTest::newRow("leading zeros") << "America/Montevideo" << utc(2025, 3, 1, 12, 5) << "09:05";
        QTest::newRow("midnight") << "America/Montevideo" << utc(2025, 3, 1, 3) << "00:00";
        QTest::newRow("Buenos Aires") << "America/Argentina/Buenos_Aires" << utc(2025, 7, 1, 21, 45) << "18:45";
        QTest::newRow("Madrid summer") << "Europe/Madrid" << utc(2025, 7, 1, 21, 45) << "23:45";
        // 01:00 UTC is the moment Madrid's clocks jump from 02:00 to 03:00, so 02:00 is never
        // shown.
        QTest::newRow("Madrid after the spring gap") << "Europe/Madrid" << utc(2025, 3, 30, 1) << "03:00";
    }

    void clockTimeIsOnTheClinicClock()
    {
        QFETCH(QString, zone);
        QFETCH(Instant, instant);
        QFETCH(QString, expected);
        // Only the zone changes; the clock from init() stays, as the expected time depends on the
        // instant alone.
        ClinicTime::setTimeZoneId(zone);
        QCOMPARE(date_labels::clockTime(instant), expected);
        QCOMPARE(date_labels::clockTime(ClinicTime::wall(instant)), expected);
        QCOMPARE(date_labels::clockTime(instant.toQDateTimeUtc()), expected);
    }

    void todayOrShortDate()
    {
        // 1 March 2025 at 10:00 in Montevideo.
        setClinicNow(QStringLiteral("America/Montevideo"), civil(2025, 3, 1, 10));
        // 02:30 UTC on 1 March is still 28 February in the clinic.
        QCOMPARE(date_labels::todayOrShortDate(utc(2025, 3, 1, 2, 30)), QStringLiteral("Vie 28 feb"));
        // The same instant gets "Ayer" here but a plain date above: todayOrShortDate singles out
        // today only.
        QCOMPARE(date_labels::chatDayLabel(utc(2025, 3, 1, 2, 30)), QStringLiteral("Ayer"));
        // 03:00 UTC is exactly midnight in the clinic, the first moment that counts as today.
        QCOMPARE(date_labels::todayOrShortDate(utc(2025, 3, 1, 3, 0)), QStringLiteral("Hoy"));
        QCOMPARE(date_labels::todayOrShortDate(utc(2025, 3, 1, 2, 30).toQDateTimeUtc()), QStringLiteral("Vie 28 feb"));
        // Tomorrow is written as a date, whereas chatDayLabel answers "Hoy" for later days.
        QCOMPARE(date_labels::todayOrShortDate(civil(2025, 3, 2, 9)), QStringLiteral("Dom 2 mar"));
        QCOMPARE(date_labels::todayOrShortDate(civil(2025, 3, 1, 23, 59)), QStringLiteral("Hoy"));
    }

    void chatDayLabel_data()
    {
        QTest::addColumn<CivilDateTime>("now");
        QTest::addColumn<CivilDateTime>("message");
        QTest::addColumn<QString>("expected");
        const CivilDateTime friday = civil(2025, 3, 14, 15);
        QTest::newRow("today") << friday << civil(2025, 3, 14, 0, 0) << "Hoy";
        // A message dated after "now" is labelled as today, not with its own date.
        QTest::newRow("future") << friday << civil(2025, 3, 20, 9) << "Hoy";
        // Two minutes apart, but the calendar date differs by one, and that is what counts.
        QTest::newRow("yesterday 23:59 seen at 00:01") << civil(2025, 3, 14, 0, 1) << civil(2025, 3, 13, 23, 59) << "Ayer";
        QTest::newRow("yesterday morning") << friday << civil(2025, 3, 13, 8) << "Ayer";
        QTest::newRow("two days") << friday << civil(2025, 3, 12, 8) << "Miércoles";
        // Six days back is the furthest that gets a weekday name. At seven, the name would be that
        // of today's own weekday, so the next row expects a date.
        QTest::newRow("six days") << friday << civil(2025, 3, 8, 23, 59) << "Sábado";
        QTest::newRow("seven days") << friday << civil(2025, 3, 7, 10) << "7 de marzo";
        QTest::newRow("earlier this year") << friday << civil(2025, 1, 5, 10) << "5 de enero";
        QTest::newRow("another year") << friday << civil(2024, 12, 28, 10) << "28 de diciembre de 2024";
        // The two-day distance takes precedence over the change of year, so neither date nor year
        // appears.
        QTest::newRow("New Year's Eve seen on the 2nd") << civil(2026, 1, 2, 9) << civil(2025, 12, 31, 22) << "Miércoles";
    }

    void chatDayLabel()
    {
        QFETCH(CivilDateTime, now);
        QFETCH(CivilDateTime, message);
        QFETCH(QString, expected);
        setClinicNow(QStringLiteral("America/Montevideo"), now);
        QCOMPARE(date_labels::chatDayLabel(message), expected);
        QCOMPARE(date_labels::chatDayLabel(ClinicTime::instantFromWall(message)), expected);
        QCOMPARE(date_labels::chatDayLabel(ClinicTime::instantFromWall(message).toQDateTimeUtc()), expected);
    }

    void chatWhen_data()
    {
        QTest::addColumn<CivilDateTime>("now");
        QTest::addColumn<CivilDateTime>("message");
        QTest::addColumn<QString>("expected");
        const CivilDateTime monday = civil(2025, 3, 10, 9);
        const CivilDateTime thursday = civil(2025, 3, 13, 9);
        QTest::newRow("today") << monday << civil(2025, 3, 10, 8, 5) << "08:05";
        QTest::newRow("future") << monday << civil(2025, 3, 12, 14, 30) << "14:30";
        // Yesterday, yet written as a date: chatWhen names weekdays only within the current week,
        // which starts on Monday.
        QTest::newRow("Sunday seen on Monday") << monday << civil(2025, 3, 9, 22) << "9 mar";
        QTest::newRow("Monday seen on Thursday") << thursday << civil(2025, 3, 10, 10) << "lun";
        QTest::newRow("Wednesday seen on Thursday") << thursday << civil(2025, 3, 12, 10) << "mié";
        // Six days back, where chatDayLabel would still say "Viernes", but before Monday 10 March
        // and so a date. The row below shows that chatWhen leaves out the year.
        QTest::newRow("last week") << thursday << civil(2025, 3, 7, 10) << "7 mar";
        QTest::newRow("last year") << thursday << civil(2024, 12, 31, 10) << "31 dic";
    }

    void chatWhen()
    {
        QFETCH(CivilDateTime, now);
        QFETCH(CivilDateTime, message);
        QFETCH(QString, expected);
        setClinicNow(QStringLiteral("America/Montevideo"), now);
        QCOMPARE(date_labels::chatWhen(message), expected);
        QCOMPARE(date_labels::chatWhen(ClinicTime::instantFromWall(message)), expected);
        QCOMPARE(date_labels::chatWhen(ClinicTime::instantFromWall(message).toQDateTimeUtc()), expected);
    }

    void formatChatLastSeen_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<CivilDateTime>("now");
        QTest::addColumn<CivilDateTime>("seen");
        QTest::addColumn<QString>("expected");
        const QString montevideo = QStringLiteral("America/Montevideo");
        const QString madrid = QStringLiteral("Europe/Madrid");
        QTest::newRow("today") << montevideo << civil(2025, 3, 14, 15) << civil(2025, 3, 14, 14, 30)
                               << "últ. vez hoy a las 14:30";
        QTest::newRow("yesterday") << montevideo << civil(2025, 3, 14, 15) << civil(2025, 3, 13, 9, 5)
                                   << "últ. vez ayer a las 09:05";
        QTest::newRow("earlier") << montevideo << civil(2025, 3, 14, 15) << civil(2025, 1, 5, 18)
                                 << "últ. vez el 5 ene a las 18:00";
        // Only 24 hours and 31 minutes have passed, but two midnights lie between, so it isn't
        // "ayer".
        QTest::newRow("two days back") << montevideo << civil(2025, 3, 14, 0, 30) << civil(2025, 3, 12, 23, 59)
                                       << "últ. vez el 12 mar a las 23:59";
        // The day after Madrid's 23-hour day: 24 hours before 00:30 is still two days back.
        QTest::newRow("yesterday was 23 hours long") << madrid << civil(2025, 3, 31, 0, 30) << civil(2025, 3, 30, 0, 30)
                                                     << "últ. vez ayer a las 00:30";
        // Because of the extra hour, 48 hours and 15 minutes separate the two times, and the label
        // must still be "ayer".
        QTest::newRow("yesterday was 25 hours long") << madrid << civil(2025, 10, 27, 23, 30) << civil(2025, 10, 26, 0, 15)
                                                     << "últ. vez ayer a las 00:15";
    }

    void formatChatLastSeen()
    {
        QFETCH(QString, zone);
        QFETCH(CivilDateTime, now);
        QFETCH(CivilDateTime, seen);
        QFETCH(QString, expected);
        setClinicNow(zone, now);
        // Naming the locale fixes the month text, so dated rows can be compared on any machine.
        QCOMPARE(date_labels::formatChatLastSeen(seen, QStringLiteral("es")), expected);
        // The computer's locale writes only the date: today and yesterday are the same for all.
        if (!expected.startsWith(QStringLiteral("últ. vez el "))) {
            QCOMPARE(date_labels::formatChatLastSeen(seen), expected);
            QCOMPARE(date_labels::formatChatLastSeen(ClinicTime::instantFromWall(seen)), expected);
            QCOMPARE(date_labels::formatChatLastSeen(ClinicTime::instantFromWall(seen).toQDateTimeUtc()), expected);
        }
    }

    // The locale changes only the day and month; the words around them stay Spanish.
    void lastSeenDateFollowsTheComputersLocale_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Argentina") << "es_AR" << "es_AR" << "últ. vez el 5 ene a las 18:00";
        QTest::newRow("with encoding") << "es_AR.UTF-8" << "es_AR" << "últ. vez el 5 ene a las 18:00";
        QTest::newRow("German") << "de_DE" << "de_DE" << "últ. vez el 5 Jan. a las 18:00";
        // Retired codes map to their current ones: de_DD to de_DE, and iw to he in the next row.
        QTest::newRow("old country code") << "de_DD" << "de_DE" << "últ. vez el 5 Jan. a las 18:00";
        QTest::newRow("old language code") << "iw_IL" << "he_IL" << QStringLiteral("últ. vez el 5 ינו׳ a las 18:00");
        // The fallback goes in steps: with no data for the country, the bare language is used;
        // with none for the language either, as in the next row, Spanish is.
        QTest::newRow("country without data") << "fr_AQ" << "fr" << "últ. vez el 5 janv. a las 18:00";
        QTest::newRow("language without data") << "tlh_XX" << "es" << "últ. vez el 5 ene a las 18:00";
        QTest::newRow("C locale") << "C" << "es" << "últ. vez el 5 ene a las 18:00";
        QTest::newRow("nothing") << "" << "es" << "últ. vez el 5 ene a las 18:00";
    }
    void lastSeenDateFollowsTheComputersLocale()
    {
        QFETCH(QString, platform);
        QFETCH(QString, resolved);
        QFETCH(QString, expected);
        // The platform name is resolved first, and the formatter below receives the resolved name,
        // so the two steps are checked separately.
        QCOMPARE(date_labels::resolveDateLocale(platform), resolved);
        setClinicNow(QStringLiteral("America/Montevideo"), civil(2025, 3, 14, 15));
        QCOMPARE(date_labels::formatChatLastSeen(civil(2025, 1, 5, 18), resolved), expected);
    }

    void daysCountOnTheCalendarAcrossDaylightSaving()
    {
        // Madrid's 30 March 2025 has 23 hours, 26 October 25.
        setClinicNow(QStringLiteral("Europe/Madrid"), civil(2025, 3, 31, 0, 10));
        QCOMPARE(date_labels::chatDayLabel(civil(2025, 3, 30, 0, 5)), QStringLiteral("Ayer"));
        // Just 23 hours and 15 minutes earlier, because of the skipped hour, but two dates back.
        // Dividing elapsed time by 24 hours would give the wrong day.
        QCOMPARE(date_labels::chatDayLabel(civil(2025, 3, 29, 23, 55)), QStringLiteral("Sábado"));
        setClinicNow(QStringLiteral("Europe/Madrid"), civil(2025, 10, 27, 23, 50));
        QCOMPARE(date_labels::chatDayLabel(civil(2025, 10, 26, 0, 5)), QStringLiteral("Ayer"));
        QCOMPARE(date_labels::chatDayLabel(civil(2025, 10, 20, 23, 0)), QStringLiteral("20 de octubre"));
        // With the repeated hour, this is 7 days and 50 minutes ago, yet six dates back, so it
        // keeps its weekday. The row above is seven dates back and gets a date.
        QCOMPARE(date_labels::chatDayLabel(civil(2025, 10, 21, 0, 0)), QStringLiteral("Martes"));
    }

    void isSameLocalDay()
    {
        // Both are 9 March in Montevideo although the first is 10 March in UTC.
        QVERIFY(date_labels::isSameLocalDay(utc(2025, 3, 10, 2), utc(2025, 3, 9, 12)));
        // One hour later than the pair above: 03:00 UTC is midnight on 10 March in Montevideo, so
        // the days differ.
        QVERIFY(!date_labels::isSameLocalDay(utc(2025, 3, 10, 3), utc(2025, 3, 9, 12)));
        // An Instant is moved to the clinic zone before comparing, while a wall time is taken as
        // it stands; the two may be mixed in either order.
        QVERIFY(date_labels::isSameLocalDay(utc(2025, 3, 10, 2), civil(2025, 3, 9, 0)));
        QVERIFY(date_labels::isSameLocalDay(civil(2025, 3, 9, 23, 59), utc(2025, 3, 10, 2)));
        QVERIFY(!date_labels::isSameLocalDay(civil(2025, 3, 9), civil(2025, 3, 10)));
        QVERIFY(date_labels::isSameLocalDay(utc(2025, 3, 10, 2).toQDateTimeUtc(), utc(2025, 3, 9, 12).toQDateTimeUtc()));
        // The pair that matched above must now differ, since in UTC the dates are 10 and 9 March.
        // The answer has to follow the zone in force at the time of the call.
        ClinicTime::setTimeZoneId(QStringLiteral("UTC"));
        QVERIFY(!date_labels::isSameLocalDay(utc(2025, 3, 10, 2), utc(2025, 3, 9, 12)));
        QVERIFY(!date_labels::isSameLocalDay(utc(2025, 3, 10, 2).toQDateTimeUtc(), utc(2025, 3, 9, 12).toQDateTimeUtc()));
    }
};

// Runs the tests under QCoreApplication, with no display needed. The .moc include is required
// because a Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDateLabels)
#include "test_date_labels.moc"
