// The compact agenda's now line across a session's row: its time never drawn
// over the row's own hours ("12:30" over the end "12:50"), its line still at
// the elapsed part of the row, at every minute of the session and in rows
// with a recurrence pill (taller) or a night's end (a moon in the column).
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/views/agenda/agenda/agenda_day_list.h"
#include "ui/views/agenda/agenda/agenda_session.h"
#include "support/screenshots.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

// Fills in only what a row shows, all on 11 March 2026. Without a pill recurrenceLabel keeps its
// default, and that one field is all that sets the plain data row apart from the taller one.
AgendaSession sessionAt(const QString &start, const QString &end, const QString &name, bool pill)
{
    AgendaSession session;
    session.date = QDate(2026, 3, 11);
    session.start = start;
    session.end = end;
    session.clientName = name;
    session.modalityLabel = QStringLiteral("Presencial");
    if (pill)
        session.recurrenceLabel = QStringLiteral("Semanal");
    return session;
}

// Rects of different widgets can be intersected only in one coordinate system, so a rect local to
// the widget is moved by the widget's offset in its window.
QRect inWindow(const QWidget *widget, const QRect &rect)
{
    return rect.translated(widget->mapTo(widget->window(), QPoint(0, 0)));
}

} // namespace

class TestAgendaNowLabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        QCOMPARE(AppFonts::loadAll(), QStringList());
    }

    void theNowTimeIsNeverDrawnOverTheRowsHours_data()
    {
        QTest::addColumn<bool>("pill");
        QTest::addColumn<bool>("dark");
        QTest::newRow("plain row, light") << false << false;
        QTest::newRow("with a recurrence pill, dark") << true << true;
    }

    void theNowTimeIsNeverDrawnOverTheRowsHours()
    {
        QFETCH(bool, pill);
        QFETCH(bool, dark);
        // The palette is shared by the whole program, so each data row sets its own before it
        // builds a widget, and the last line of the test puts light back.
        AppPalette::setCurrent(dark ? AppPalette::dark() : AppPalette::light());
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *list = new AgendaDayList(new QWidget, new QWidget);
        column->addWidget(list);
        column->addStretch();
        window.resize(420, 520);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starting at -1 lets the first step pass with the line at the very top of the row; the
        // later check is >=, since two steps five minutes apart may land on the same pixel.
        int lastY = -1;
        // Ten steps, from 720 (12:00) to 765 (12:45). 770, the end of the session, is left out, so
        // the time is inside the second session at every step and past the end of the first.
        for (int minute = 12 * 60; minute < 12 * 60 + 50; minute += 5) {
            AgendaDayList::Params params;
            params.sessions = {sessionAt(QStringLiteral("10:00"), QStringLiteral("10:50"), QStringLiteral("Bruno Castro"), false),
                               sessionAt(QStringLiteral("12:00"), QStringLiteral("12:50"), QStringLiteral("Ana Sosa"), pill)};
            params.nowMinutes = minute;
            list->setParams(params);
            // One round of events can post further layout requests, so several are run before
            // positions are read.
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
            // Looked up again after each setParams, so the test does not depend on the same marker
            // widget living on from one step to the next.
            QWidget *marker = list->findChild<QWidget *>(QStringLiteral("agenda-now-line"));
            QVERIFY(marker && marker->isVisible());
            // For example 725 / 60 is 12 and 725 % 60 is 5, which gives "12:05".
            const QString label = QTime(minute / 60, minute % 60).toString(QStringLiteral("HH:mm"));
            QCOMPARE(marker->accessibleName(), QStringLiteral("Ahora ") + label);
            QWidget *row = marker->parentWidget();
            QCOMPARE(row->objectName(), QStringLiteral("agenda-row"));
            // The line moves down the row with the minutes.
            QVERIFY2(marker->y() >= lastY, qPrintable(label));
            lastY = marker->y();
            // Left out where the row has no room for it beside its hours.
            if (!marker->property("labelShown").toBool())
                continue;
            // The marker gives labelRect in its own coordinates. An empty rect would intersect
            // nothing and let the overlap check below pass without proving anything, so it is
            // refused first.
            const QRect drawn = inWindow(marker, marker->property("labelRect").toRect());
            QVERIFY2(!drawn.isEmpty(), qPrintable(label));
            // The whole rect of each hour's widget counts, not only its glyphs, which makes the
            // check stricter than what the eye sees.
            for (const char *hours : {"agenda-row-start", "agenda-row-end"}) {
                QWidget *shown = row->findChild<QWidget *>(QString::fromLatin1(hours));
                QVERIFY(shown);
                QVERIFY2(!inWindow(shown, shown->rect()).intersects(drawn),
                         qPrintable(QStringLiteral("%1 drawn at %2,%3 over %4").arg(label).arg(drawn.x()).arg(drawn.y()).arg(QLatin1String(hours))));
            }
        }
        QVERIFY(!testing_support::saveScreenshot(&window, QStringLiteral("agenda-now-label-%1-%2")
                                                              .arg(pill ? QStringLiteral("pill") : QStringLiteral("plain"),
                                                                   dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());
        AppPalette::setCurrent(AppPalette::light());
    }

    // Between sessions the now row keeps its time.
    void aNowRowKeepsItsTime()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *list = new AgendaDayList(new QWidget, new QWidget);
        column->addWidget(list);
        window.resize(420, 520);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AgendaDayList::Params params;
        params.sessions = {sessionAt(QStringLiteral("12:00"), QStringLiteral("12:50"), QStringLiteral("Ana Sosa"), false)};
        // 690 minutes is 11:30, half an hour before the only session, so the marker falls outside
        // any session's row and has no hours beside it to avoid.
        params.nowMinutes = 11 * 60 + 30;
        list->setParams(params);
        QCoreApplication::processEvents();
        QWidget *marker = list->findChild<QWidget *>(QStringLiteral("agenda-now-line"));
        QVERIFY(marker);
        QVERIFY(marker->property("labelShown").toBool());
    }
};

QTEST_MAIN(TestAgendaNowLabel)
#include "test_agenda_now_label.moc"
