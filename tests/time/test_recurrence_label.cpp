/*
 * Pins the Spanish text of the recurrence pill for each cadence, weekday and start time. Cadence 1
 * puts the weekday before the dot, while 2 and 3 put it after, next to the time. Weekdays run from
 * 1 for Monday to 7 for Sunday; any other cadence or weekday in the table gives no pill.
 */
#include "time/recurrence_label.h"

#include <QTest>

class TestRecurrenceLabel : public QObject
{
    Q_OBJECT

private slots:
    void pillText_data()
    {
        QTest::addColumn<int>("cadence");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("weekday"); // -1 stands for a missing weekday
        QTest::addColumn<QString>("expected"); // null for no pill
        QTest::newRow("weekly Monday") << 1 << "10:00" << 1 << "Cada Lun · 10:00";
        QTest::newRow("weekly Tuesday") << 1 << "10:00" << 2 << "Cada Mar · 10:00";
        QTest::newRow("weekly Wednesday") << 1 << "10:00" << 3 << "Cada Mié · 10:00";
        QTest::newRow("weekly Thursday") << 1 << "10:00" << 4 << "Cada Jue · 10:00";
        QTest::newRow("weekly Friday") << 1 << "10:00" << 5 << "Cada Vie · 10:00";
        QTest::newRow("weekly Saturday") << 1 << "10:00" << 6 << "Cada Sáb · 10:00";
        QTest::newRow("weekly Sunday, seconds cut") << 1 << "18:30:00" << 7 << "Cada Dom · 18:30";
        QTest::newRow("every two weeks") << 2 << "10:00" << 1 << "Cada 2 sem. · Lun 10:00";
        QTest::newRow("every two weeks, seconds cut") << 2 << "08:15:00" << 4 << "Cada 2 sem. · Jue 08:15";
        QTest::newRow("monthly") << 3 << "10:00" << 1 << "Cada mes · Lun 10:00";
        QTest::newRow("short time kept") << 3 << "9:00" << 6 << "Cada mes · Sáb 9:00";
        // An empty time does not suppress the pill: the separator stays, with its trailing blank.
        QTest::newRow("empty time") << 1 << "" << 1 << "Cada Lun · ";
        QTest::newRow("once") << 0 << "10:00" << 1 << QString();
        QTest::newRow("unknown cadence") << 4 << "10:00" << 1 << QString();
        // Becomes an empty optional, while 0, 8 and 9 below reach the function as real numbers out
        // of range.
        QTest::newRow("missing weekday") << 1 << "10:00" << -1 << QString();
        QTest::newRow("weekday 0") << 1 << "10:00" << 0 << QString();
        QTest::newRow("weekday 8") << 2 << "10:00" << 8 << QString();
        QTest::newRow("weekday 9") << 3 << "10:00" << 9 << QString();
    }

    void pillText()
    {
        QFETCH(int, cadence);
        QFETCH(QString, start);
        QFETCH(int, weekday);
        QFETCH(QString, expected);
        const std::optional<int> day = weekday == -1 ? std::nullopt : std::optional<int>(weekday);
        const std::optional<QString> text = recurrence_label::recurrencePillText(cadence, start, day);
        // The test is for null, not for empty, so a row could still expect an empty pill text.
        QCOMPARE(text.has_value(), !expected.isNull());
        if (text)
            QCOMPARE(*text, expected);
    }

    void separatorIsAMiddleDot()
    {
        const QString text = *recurrence_label::recurrencePillText(1, QStringLiteral("10:00"), 1);
        // Checked by code point, so a look-alike dot typed in both the table and the code would
        // still be caught.
        QVERIFY(text.contains(QChar(0x00B7)));
        QCOMPARE(text.count(QStringLiteral(" \u00B7 ")), 1);
    }
};

QTEST_GUILESS_MAIN(TestRecurrenceLabel)
#include "test_recurrence_label.moc"
