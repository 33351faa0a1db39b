/*
 * Pins the conversion between "HH:MM" text and minutes since midnight. Parsing is strict and gives
 * nothing for a malformed text, while formatting accepts any number and clamps it to the day. The
 * last test joins the two over the whole valid range.
 */
#include "time/time_of_day.h"

#include <QTest>

using time_of_day::formatHm;
using time_of_day::tryParseHm;

class TestTimeOfDay : public QObject
{
    Q_OBJECT

private slots:
    void parsesOnlyStrictHoursAndMinutes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes"); // -1: none
        // Outer blanks are dropped before the strict check; 7 * 60 + 5 = 425.
        QTest::newRow("blanks around") << QStringLiteral(" 07:05 ") << 425;
        QTest::newRow("midnight") << QStringLiteral("00:00") << 0;
        QTest::newRow("last minute") << QStringLiteral("23:59") << 1439;
        QTest::newRow("one-digit hour") << QStringLiteral("7:05") << -1;
        QTest::newRow("one-digit minute") << QStringLiteral("07:5") << -1;
        QTest::newRow("seconds") << QStringLiteral("07:05:00") << -1;
        QTest::newRow("hour 24") << QStringLiteral("24:00") << -1;
        QTest::newRow("minute 60") << QStringLiteral("10:60") << -1;
        QTest::newRow("letters") << QStringLiteral("ab:cd") << -1;
        QTest::newRow("other separator") << QStringLiteral("07.05") << -1;
        // Unicode counts these as digits, so a check with QChar::isDigit would let them through;
        // only ASCII digits may pass.
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0660\u0667:\u0660\u0665") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void parsesOnlyStrictHoursAndMinutes()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        const std::optional<int> parsed = tryParseHm(text);
        // Zero is a real result, midnight, so only a negative number can stand for no value.
        QCOMPARE(parsed, minutes < 0 ? std::nullopt : std::optional<int>(minutes));
    }

    void formatsClampedMinutes_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("00:00");
        QTest::newRow("545") << 545 << QStringLiteral("09:05");
        QTest::newRow("1439") << 1439 << QStringLiteral("23:59");
        // 1500 minutes would be 25:00. It stops at the day's last minute and does not wrap round
        // to 01:00.
        QTest::newRow("1500 clamps") << 1500 << QStringLiteral("23:59");
        QTest::newRow("-30 clamps") << -30 << QStringLiteral("00:00");
    }

    void formatsClampedMinutes()
    {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(formatHm(minutes), text);
    }

    void everyMinuteOfTheDayRoundTrips()
    {
        for (int minutes = 0; minutes < 1440; ++minutes)
            QCOMPARE(tryParseHm(formatHm(minutes)), std::optional<int>(minutes));
    }
};

QTEST_APPLESS_MAIN(TestTimeOfDay)
#include "test_time_of_day.moc"
