/*
 * Checks two kinds of time value: an instant counted in microseconds from the Unix epoch, and a
 * calendar date with a time of day that belongs to no zone. Instants are compared with their ISO
 * text, rebuilt from their UTC fields and passed through QDateTime, which holds only milliseconds.
 * Civil values are checked for their fields, for arithmetic that carries across midnight, months
 * and years, and for their order.
 */
#include "core/civil_date_time.h"
#include "core/instant.h"

#include <QTest>

using core::CivilDateTime;
using core::Instant;

Q_DECLARE_METATYPE(core::Instant)

class TestInstant : public QObject
{
    Q_OBJECT

private slots:
    void isoTexts_data()
    {
        QTest::addColumn<Instant>("instant");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << Instant() << "1970-01-01T00:00:00.000Z";
        QTest::newRow("milliseconds") << Instant::fromMillis(1'741'611'600'123) << "2025-03-10T13:00:00.123Z";
        // The text has three fraction digits when the instant is a whole number of milliseconds
        // and six otherwise: 123456 microseconds print in full, while the row above stops at .123.
        QTest::newRow("microseconds") << Instant::fromMicros(1'741'611'600'123'456) << "2025-03-10T13:00:00.123456Z";
        QTest::newRow("one microsecond") << Instant::fromMicros(1) << "1970-01-01T00:00:00.000001Z";
        // One microsecond before zero has to borrow from the day, giving 23:59:59.999999 of 31
        // December 1969 and not a negative fraction.
        QTest::newRow("before the epoch") << Instant::fromMicros(-1) << "1969-12-31T23:59:59.999999Z";
        QTest::newRow("a millisecond before the epoch") << Instant::fromMillis(-1) << "1969-12-31T23:59:59.999Z";
        QTest::newRow("leap day") << Instant::fromMillis(1'709'164'800'000) << "2024-02-29T00:00:00.000Z";
    }

    void isoTexts()
    {
        QFETCH(Instant, instant);
        QFETCH(QString, text);
        QCOMPARE(instant.toIsoString(), text);
        // The way back through the UTC fields must lose nothing, also for negative instants and
        // single microseconds.
        QCOMPARE(Instant::fromUtcFields(instant.utcFields()), instant);
    }

    void millisRoundTowardThePast()
    {
        QCOMPARE(Instant::fromMicros(1999).millis(), qint64(1));
        // Plain integer division would give 0 here. Rounding down gives -1, and -1001 becomes -2
        // for the same reason.
        QCOMPARE(Instant::fromMicros(-1).millis(), qint64(-1));
        QCOMPARE(Instant::fromMicros(-1000).millis(), qint64(-1));
        QCOMPARE(Instant::fromMicros(-1001).millis(), qint64(-2));
    }

    void qDateTimeEdges()
    {
        const QDateTime dateTime(QDate(2025, 3, 10), QTime(13, 0, 0, 250), QTimeZone::utc());
        const Instant instant = Instant::fromQDateTime(dateTime);
        QCOMPARE(instant.toIsoString(), QStringLiteral("2025-03-10T13:00:00.250Z"));
        // The extra 999 microseconds are dropped on the way to QDateTime: .250999 comes back as
        // .250.
        QCOMPARE(instant.addMicros(999).toQDateTimeUtc(), dateTime);
    }

    void arithmeticAndOrder()
    {
        const Instant a = Instant::fromMillis(1000);
        QCOMPARE(a.addSecs(1).microsSince(a), qint64(1'000'000));
        QCOMPARE(a.addMillis(-1).microsSince(a), qint64(-1000));
        QVERIFY(a < a.addMicros(1));
        QVERIFY(a.addMicros(1) > a);
        QVERIFY(a == Instant::fromMicros(1'000'000));
    }

    void civilFields()
    {
        const CivilDateTime value(QDate(2025, 3, 9), 23, 30, 15, 250, 7);
        QCOMPARE(value.year(), 2025);
        QCOMPARE(value.month(), 3);
        QCOMPARE(value.day(), 9);
        // Days of the week count from Monday as 1, so this Sunday is 7.
        QCOMPARE(value.weekday(), 7);
        QCOMPARE(value.hour(), 23);
        QCOMPARE(value.minute(), 30);
        QCOMPARE(value.second(), 15);
        QCOMPARE(value.millisecond(), 250);
        QCOMPARE(value.microsecond(), 7);
        QCOMPARE(value.time(), QTime(23, 30, 15, 250));
        QCOMPARE(value.toIsoString(), QStringLiteral("2025-03-09T23:30:15.250007"));
        QCOMPARE(CivilDateTime(QDate(2025, 3, 9), QTime(8, 5)).toIsoString(), QStringLiteral("2025-03-09T08:05:00.000"));
        QVERIFY(!CivilDateTime().isValid());
    }

    void civilArithmeticStaysOnTheCalendar()
    {
        const CivilDateTime evening(QDate(2025, 3, 29), 23, 30);
        QCOMPARE(evening.addDays(1), CivilDateTime(QDate(2025, 3, 30), 23, 30));
        QCOMPARE(evening.addDays(-29), CivilDateTime(QDate(2025, 2, 28), 23, 30));
        QCOMPARE(evening.addSecs(3600), CivilDateTime(QDate(2025, 3, 30), 0, 30));
        // One day back is 28 March 23:30, and one microsecond more gives 23:29:59.999999.
        QCOMPARE(evening.addMicros(-CivilDateTime::microsPerDay - 1),
                 CivilDateTime(QDate(2025, 3, 28), 23, 29, 59, 999, 999));
        QCOMPARE(evening.startOfDay(), CivilDateTime(QDate(2025, 3, 29)));
        QCOMPARE(CivilDateTime::fromMicrosOfDay(QDate(2025, 12, 31), CivilDateTime::microsPerDay),
                 CivilDateTime(QDate(2026, 1, 1)));
        // Hours and minutes outside their range carry into the date: hour 25 of 28 February is
        // 01:00 on 1 March, and minute -1 is 23:59 of the day before.
        QCOMPARE(CivilDateTime(QDate(2025, 2, 28), 25, 0), CivilDateTime(QDate(2025, 3, 1), 1, 0));
        QCOMPARE(CivilDateTime(QDate(2025, 3, 1), 0, -1), CivilDateTime(QDate(2025, 2, 28), 23, 59));
        // Without a valid date there is no day to count from, so the result stays invalid.
        QVERIFY(!CivilDateTime::fromMicrosOfDay(QDate(), 5).isValid());
    }

    void civilOrder()
    {
        const CivilDateTime a(QDate(2025, 3, 9), 23, 59, 59, 999, 999);
        const CivilDateTime b(QDate(2025, 3, 10));
        QVERIFY(a < b);
        QVERIFY(b > a);
        QVERIFY(a != b);
        QVERIFY(a.addMicros(1) == b);
        // The date decides before the time of day: 23:00 on the last day of 2024 comes before
        // 01:00 on the first of 2025.
        QVERIFY(CivilDateTime(QDate(2024, 12, 31), 23) < CivilDateTime(QDate(2025, 1, 1), 1));
    }
};

QTEST_GUILESS_MAIN(TestInstant)
#include "test_instant.moc"
