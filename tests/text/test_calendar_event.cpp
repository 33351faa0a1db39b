/*
 * Builds iCalendar text from events and checks it exactly. Single texts go through the escaping
 * table first; then one event is written out whole, searched line by line and unfolded again. The
 * event is made without ASCII-only shortcuts, so its accents also test the limit in octets.
 */
#include "text/calendar_event.h"

#include <QTest>

class TestCalendarEvent : public QObject
{
    Q_OBJECT

private slots:
    void textsAreEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Sesión con Lucía" << "Sesión con Lucía";
        QTest::newRow("comma and semicolon") << "Online; o no, da igual" << "Online\\; o no\\, da igual";
        QTest::newRow("backslash") << "a\\b" << "a\\\\b";
        // CR LF counts as one break: "dos\r\ntres" gets a single escaped break, the same as the
        // bare LF before it.
        QTest::newRow("line breaks") << "uno\ndos\r\ntres" << "uno\\ndos\\ntres";
    }

    void textsAreEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(CalendarEvent::escapeText(text), escaped);
    }

    void oneEventInUtcWithFoldedLines()
    {
        CalendarEvent event;
        event.uid = QStringLiteral("r-1@halvora.app");
        event.startUtc = QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::UTC);
        event.endUtc = QDateTime(QDate(2026, 12, 15), QTime(18, 50), Qt::UTC);
        event.stampUtc = QDateTime(QDate(2026, 12, 14), QTime(13, 0), Qt::UTC);
        event.summary = QStringLiteral("Sesión con Lucía Fernández");
        // Each ñ takes two octets in UTF-8, so these 80 letters alone make 160 and the description
        // must be folded. A fold that counted 75 characters would let through about 150 octets.
        event.description = QStringLiteral("Modalidad: ") + QString(80, QChar(u'ñ'));
        const QString ics = event.toIcs();
        QVERIFY(ics.endsWith(QStringLiteral("END:VCALENDAR\r\n")));
        QCOMPARE(ics.count(QStringLiteral("BEGIN:VEVENT")), 1);
        QVERIFY(ics.contains(QStringLiteral("\r\nDTSTART:20261215T180000Z\r\n")));
        QVERIFY(ics.contains(QStringLiteral("\r\nDTEND:20261215T185000Z\r\n")));
        QVERIFY(ics.contains(QStringLiteral("\r\nSUMMARY:Sesión con Lucía Fernández\r\n")));
        // No line is longer than 75 octets, and unfolding gives the text back.
        for (const QString &line : ics.split(QStringLiteral("\r\n")))
            QVERIFY2(line.toUtf8().size() <= 75, qPrintable(line));
        QString unfolded = ics;
        // A folded line goes on after a line break and one space; taking out all three characters
        // joins the pieces again.
        unfolded.replace(QStringLiteral("\r\n "), QString());
        QVERIFY(unfolded.contains(QStringLiteral("DESCRIPTION:Modalidad: ") + QString(80, QChar(u'ñ')) + QStringLiteral("\r\n")));
    }
};

QTEST_GUILESS_MAIN(TestCalendarEvent)
#include "test_calendar_event.moc"
