/*
 * Pins the texts and numbers for credit amounts, consumed share, initials, durations, relative
 * days and how long a balance lasts. Each table slot feeds the test slot of the same name. The
 * relative-day rows build local times, so they depend on the time zone that main sets before any
 * test runs.
 */
#include "ui/common/creditos_format.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdlib>
#include <ctime>

class TestCreditosFormat : public QObject
{
    Q_OBJECT

private slots:
    void creditos_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("one decimal") << 12.5 << "12,5";
        QTest::newRow("rounded up") << 12.46 << "12,5";
        QTest::newRow("rounds to whole") << 12.96 << "13";
        // The dot groups thousands and the comma marks the decimal, the reverse of the C locale.
        QTest::newRow("thousands") << 1234.5 << "1.234,5";
        QTest::newRow("millions") << 1234567.0 << "1.234.567";
        QTest::newRow("exactly a thousand") << 1000.0 << "1.000";
        QTest::newRow("below a thousand") << 999.9 << "999,9";
        // 1500.25 is held exactly in binary, so this is a true tie at one decimal. It goes away
        // from zero, to 1500,3, not to the even digit 2.
        QTest::newRow("negative") << -1500.25 << "-1.500,3";
        // Rounding gives a negative zero, whose minus sign must not be shown.
        QTest::newRow("tiny negative reads zero") << -0.04 << "0";
        // Rounding has to come before grouping: 999.96 becomes 1000.0, which then needs the dot
        // and loses its decimal.
        QTest::newRow("just under a thousand") << 999.96 << "1.000";
        QTest::newRow("quarter") << 0.25 << "0,3";
        QTest::newRow("negative with grouping") << -1234.56 << "-1.234,6";
        QTest::newRow("a million") << 1000000.0 << "1.000.000";
        QTest::newRow("3.25") << 3.25 << "3,3";
    }
    void creditos()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CreditosFormat::creditos(value), text);
    }

    void porcentajeConsumido_data()
    {
        QTest::addColumn<double>("consumed");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("percent");
        // A total of zero or less answers 0 percent, so there is no division by zero.
        QTest::newRow("no pack") << 3.0 << 0.0 << 0;
        QTest::newRow("negative total") << 3.0 << -10.0 << 0;
        QTest::newRow("seven of ten") << 7.0 << 10.0 << 70;
        QTest::newRow("rounded") << 1.0 << 3.0 << 33;
        // 1 / 8 is 12.5 percent and the half goes up. The next two rows clamp: 150 percent reads
        // 100, and -20 reads 0.
        QTest::newRow("half up") << 1.0 << 8.0 << 13;
        QTest::newRow("over the pack") << 15.0 << 10.0 << 100;
        QTest::newRow("negative consumed") << -2.0 << 10.0 << 0;
    }
    void porcentajeConsumido()
    {
        QFETCH(double, consumed);
        QFETCH(double, total);
        QFETCH(int, percent);
        QCOMPARE(CreditosFormat::porcentajeConsumido(consumed, total), percent);
    }

    void iniciales_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // Only the first two words count, and runs of blanks make no empty words.
        QTest::newRow("three words, extra blanks") << "  ana   maría  pérez " << "AM";
        QTest::newRow("single word") << "ana" << "A";
        QTest::newRow("empty") << "" << "\u00B7";
        QTest::newRow("only blanks") << "   \t " << "\u00B7";
        QTest::newRow("accented first letter") << "álvaro ñandú" << "ÁÑ";
        // Letters, whole: an emoji gives none, a letter keeps its combining accent.
        QTest::newRow("emoji first") << QStringLiteral("\U0001F600 ñandú") << QStringLiteral("Ñ");
        // With no letter in any word the result is the same middle dot as for an empty name.
        QTest::newRow("emoji and symbols only") << QStringLiteral("\U0001F338 ★") << QStringLiteral("\u00B7");
        // The first letter here is two code points, e and U+0301. Taking just one would drop the
        // accent.
        QTest::newRow("combining accent") << QStringLiteral("e\u0301va luz") << QStringLiteral("E\u0301L");
    }
    void iniciales()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(CreditosFormat::iniciales(name), initials);
    }

    void duracion_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0 min";
        QTest::newRow("negative") << -5 << "0 min";
        QTest::newRow("minutes only") << 45 << "45 min";
        QTest::newRow("one hour") << 60 << "1 h";
        // 135 = 2 * 60 + 15. The minutes part is left out when it is zero, as in the row above.
        QTest::newRow("hours and minutes") << 135 << "2 h 15 min";
    }
    void duracion()
    {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(CreditosFormat::duracion(minutes), text);
    }

    void diaRelativo_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        // With no zone given, QDateTime takes these as local time, here Madrid's.
        const auto local = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
        // Nearly 24 hours apart yet the same day. In UTC the first instant is 23:05 on 9 March, so
        // the test's second comparison passes only if the days are taken after converting back to
        // local time.
        QTest::newRow("same day") << local(2026, 3, 10, 0, 5) << local(2026, 3, 10, 23, 50) << "Hoy";
        // Two minutes apart but on different dates: the calendar day decides, not the time
        // elapsed.
        QTest::newRow("late yesterday") << local(2026, 3, 9, 23, 59) << local(2026, 3, 10, 0, 1) << "Ayer";
        QTest::newRow("two days back") << local(2026, 3, 8, 12, 0) << local(2026, 3, 10, 9, 0) << "8 mar";
        QTest::newRow("no leading zero, december") << local(2025, 12, 5, 12, 0) << local(2026, 1, 10, 9, 0) << "5 dic";
        // A later day is written as a date, never as "Hoy" or "Ayer".
        QTest::newRow("after now") << local(2026, 3, 12, 12, 0) << local(2026, 3, 10, 9, 0) << "12 mar";
        // Madrid springs forward on 29 March 2026: that day has 23 hours, so
        // the midnights of the 29th and the 30th lie 23 hours apart.
        QTest::newRow("yesterday was a 23-hour day") << local(2026, 3, 29, 10, 0) << local(2026, 3, 30, 0, 30) << "Ayer";
        QTest::newRow("the 23-hour day itself") << local(2026, 3, 28, 20, 0) << local(2026, 3, 29, 23, 0) << "Ayer";
        // The clocks go back on 25 October, so these instants lie 26.5 hours apart though still on
        // neighbouring days.
        QTest::newRow("25-hour day") << local(2026, 10, 24, 22, 0) << local(2026, 10, 25, 23, 30) << "Ayer";
    }
    void diaRelativo()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(CreditosFormat::diaRelativo(date, now), text);
        // The same instants given in UTC read the same calendar days.
        QCOMPARE(CreditosFormat::diaRelativo(date.toUTC(), now.toUTC()), text);
    }

    void semanas_data()
    {
        QTest::addColumn<double>("pace");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("months");
        QTest::newRow("no pace") << 0.0 << 10.0 << QString() << false;
        QTest::newRow("negative pace") << -1.0 << 10.0 << QString() << false;
        // 10 / 4 = 2.5 weeks, cut down to 2 so that the balance is not overstated.
        QTest::newRow("two weeks") << 4.0 << 10.0 << "2 semanas" << false;
        QTest::newRow("one week") << 4.0 << 4.0 << "1 semana" << false;
        QTest::newRow("exactly four weeks") << 4.0 << 16.0 << "4 semanas" << false;
        // 20 / 4 = 5 weeks, the first whole count past four, switches to months. The rows fit four
        // weeks to a month, cut down: 7 weeks give 1, and 8 weeks give 2.
        QTest::newRow("five weeks is a month") << 4.0 << 20.0 << "1 mes" << true;
        QTest::newRow("seven weeks still a month") << 4.0 << 28.0 << "1 mes" << true;
        QTest::newRow("two months") << 4.0 << 32.0 << "2 meses" << true;
        // 3 / 4 of a week would cut down to zero, so it gets its own words. A negative balance
        // reads the same.
        QTest::newRow("under a week") << 4.0 << 3.0 << "menos de 1 semana" << false;
        QTest::newRow("negative balance") << 4.0 << -8.0 << "menos de 1 semana" << false;
    }
    void semanas()
    {
        QFETCH(double, pace);
        QFETCH(double, balance);
        QFETCH(QString, text);
        QFETCH(bool, months);
        const std::optional<QString> got = CreditosFormat::semanas(pace, balance);
        // An empty text in the table stands for no estimate at all.
        QCOMPARE(got.has_value(), !text.isEmpty());
        if (got)
            QCOMPARE(*got, text);
        // ritmoEnMeses has to agree with the unit that semanas chose, so both are checked on the
        // same row. A missing pace must give no text and false, whatever the balance.
        QCOMPARE(CreditosFormat::ritmoEnMeses(pace, balance), months);
        QVERIFY(!CreditosFormat::semanas(std::nullopt, balance));
        QVERIFY(!CreditosFormat::ritmoEnMeses(std::nullopt, balance));
    }
};

// Written out in place of a QTEST macro because the zone must be set before the application object
// and the first local time.
int main(int argc, char **argv)
{
    // A zone with daylight saving, so calendar days and 24-hour periods differ.
    qputenv("TZ", "Europe/Madrid");
    // Makes the C library read TZ again after the change.
    tzset();
    QCoreApplication app(argc, argv);
    TestCreditosFormat test;
    // Returns the number of failed tests, so the process exits with zero only when all pass.
    return QTest::qExec(&test, argc, argv);
}
#include "test_creditos_format.moc"
