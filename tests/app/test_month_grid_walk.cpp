// The month grids of the program's pages, walked by keys in the whole
// program against the stand-in: the patient's slot page (compact and
// desktop, whose month reads its hours after each turn), "Nuevo bloqueo"
// and the manual booking's month (compact and desktop), and the compact
// agenda's month. An arrow that turns the month keeps the focus on a
// day of the grid, never on the zone notice, the month's arrows or the
// breadcrumb, and the next arrow goes on from there, forth and back; in
// "Nuevo bloqueo" Space that picks a range's start and then its end keeps
// the focus on the day picked.
#include "routing/routes.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "ui/views/patient_side/intake_schedule/intake_calendar_card.h"
#include "ui/widgets/agenda/app_month_calendar.h"
#include "ui/widgets/agenda/month_calendar.h"
#include "ui/widgets/common/day_grid_keys.h"

#include <QTest>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

enum class Page { slotPage, bloqueo, manualBooking, agendaMonth };

struct Grid {
    QString dayPrefix;
    std::function<QDate()> month;
};

// The month grid the page shows, found by its days' names.
Grid gridOf(PersonWalk &walk, bool desktop, Page page)
{
    if (page == Page::agendaMonth)
        return {QStringLiteral("app-month-day-"), [&walk] {
                    auto *calendar = walk.find<AppMonthCalendar>(QStringLiteral("app-month-calendar"));
                    return calendar ? calendar->params().month : QDate();
                }};
    if (page == Page::manualBooking)
        return {QStringLiteral("month-calendar-day-"), [&walk] {
                    auto *calendar = walk.find<MonthCalendar>(QStringLiteral("turno-manual-calendario"));
                    return calendar ? calendar->params().month : QDate();
                }};
    if (page == Page::bloqueo)
        return {QStringLiteral("app-month-day-"), [&walk] {
                    auto *calendar = walk.find<AppMonthCalendar>(QStringLiteral("bloqueos-calendar"));
                    return calendar ? calendar->params().month : QDate();
                }};
    if (desktop)
        return {QStringLiteral("intake-calendar-day-"), [&walk] {
                    auto *card = walk.find<IntakeCalendarCard>(QStringLiteral("intake-calendar"));
                    return card ? card->params().month : QDate();
                }};
    return {QStringLiteral("month-calendar-day-"), [&walk] {
                auto *calendar = walk.find<MonthCalendar>(QStringLiteral("intake-schedule-calendar"));
                return calendar ? calendar->params().month : QDate();
            }};
}

QDate monthOf(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

bool turning(QWidget *window)
{
    for (const DayGridKeys *keys : window->findChildren<DayGridKeys *>())
        if (keys->turning())
            return true;
    return false;
}

bool reached(PersonWalk &walk, RunningProgram &program, const char *route)
{
    return walk.waitFor([&] { return program.currentRoute() == QLatin1String(route); },
                        QStringLiteral("the page ") + QLatin1String(route));
}

} // namespace

class TestMonthGridWalk : public QObject
{
    Q_OBJECT

private slots:
    void arrowsAcrossTheMonthStayInTheGrid_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("slot page, compact") << int(Page::slotPage) << false;
        QTest::newRow("slot page, desktop") << int(Page::slotPage) << true;
        QTest::newRow("nuevo bloqueo, compact") << int(Page::bloqueo) << false;
        QTest::newRow("nuevo bloqueo, desktop") << int(Page::bloqueo) << true;
        QTest::newRow("manual booking, compact") << int(Page::manualBooking) << false;
        QTest::newRow("manual booking, desktop") << int(Page::manualBooking) << true;
        QTest::newRow("agenda month, compact") << int(Page::agendaMonth) << false;
    }

    void arrowsAcrossTheMonthStayInTheGrid()
    {
        QFETCH(int, page);
        QFETCH(bool, desktop);
        RunningProgram program(desktop ? QSize(1280, 800) : QSize(420, 800));
        PersonWalk walk(program.window(), 15'000);
        if (Page(page) == Page::slotPage) {
            program.server().store().setPatientPortalDemo(true);
            program.server().store().reset();
            QVERIFY(program.signIn(devdemo::patientEmail));
            QVERIFY2(reached(walk, program, Routes::clientHomeView), qPrintable(walk.why()));
            QVERIFY2(walk.click(QStringLiteral("client-home-agendar-otra")), qPrintable(walk.why()));
            QVERIFY2(reached(walk, program, Routes::intakeScheduleView), qPrintable(walk.why()));
        } else if (Page(page) == Page::bloqueo) {
            QVERIFY(program.signIn());
            QVERIFY(program.open(QString::fromLatin1(Routes::bloqueosView)));
        } else if (Page(page) == Page::agendaMonth) {
            QVERIFY(program.signIn());
            QVERIFY(program.open(QString::fromLatin1(Routes::agendaView)));
            QVERIFY(program.waitForQuiet());
            QVERIFY2(walk.click(QStringLiteral("agenda-month-mode")), qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] {
                QWidget *calendar = walk.find(QStringLiteral("app-month-calendar"));
                return calendar && calendar->isVisible();
            }, QStringLiteral("the month")),
                     qPrintable(walk.why()));
        } else {
            // The booking's second step, for a patient of the list.
            QVERIFY(program.signIn());
            QVERIFY(program.open(QString::fromLatin1(Routes::turnoManualView)));
            QVERIFY(program.waitForQuiet());
            QVERIFY2(walk.click(QStringLiteral("turno-manual-buscar")) && walk.type(QStringLiteral("Ana")),
                     qPrintable(walk.why()));
            QWidget *match = nullptr;
            QVERIFY2(walk.waitFor([&] {
                for (QWidget *w : program.window()->findChildren<QWidget *>())
                    if (w->objectName().startsWith(QStringLiteral("turno-manual-paciente-")) && w->isVisible())
                        return (match = w) != nullptr;
                return false;
            }, QStringLiteral("a patient found")),
                     qPrintable(walk.why()));
            QVERIFY2(walk.click(match), qPrintable(walk.why()));
            QVERIFY2(walk.click(QStringLiteral("turno-manual-continuar")), qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] {
                QWidget *calendar = walk.find(QStringLiteral("turno-manual-calendario"));
                return calendar && calendar->isVisible();
            }, QStringLiteral("the month")),
                     qPrintable(walk.why()));
        }
        QVERIFY(program.waitForQuiet());
        const Grid grid = gridOf(walk, desktop, Page(page));
        const auto onADay = [&] { return walk.focusName().startsWith(grid.dayPrefix); };
        const auto dayNumber = [&] { return walk.focusName().mid(grid.dayPrefix.size()).toInt(); };
        const auto settled = [&] {
            return walk.waitFor([&] { return !turning(program.window()); }, QStringLiteral("the month turned"))
                   && program.waitForQuiet()
                   && walk.waitFor([&] { return !turning(program.window()); }, QStringLiteral("the month shown"));
        };
        // A month with no day left to choose (the slot page late on a
        // month's last day) has no stop: the person turns to the next one
        // first, as the page's arrow offers.
        const auto hasStop = [&] {
            for (const DayGridKeys *keys : program.window()->findChildren<DayGridKeys *>()) {
                auto *calendar = qobject_cast<QWidget *>(keys->parent());
                if (calendar && calendar->isVisible() && keys->tabStopDay())
                    return true;
            }
            return false;
        };
        if (Page(page) == Page::slotPage)
            for (int turns = 0; turns < 3 && !hasStop(); ++turns) {
                QVERIFY2(walk.click(desktop ? QStringLiteral("intake-calendar-next") : QStringLiteral("month-calendar-next")),
                         qPrintable(walk.why()));
                QVERIFY(settled());
            }
        // Tab to the grid: its one stop.
        for (int i = 0; i < 150 && !onADay(); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY2(onADay(), qPrintable(walk.focusName()));
        const QDate first = monthOf(grid.month());
        QVERIFY(first.isValid());

        if (Page(page) == Page::bloqueo) {
            // A range picked by Space, its start and then its end: the focus
            // stays on the day picked each time.
            QVERIFY(walk.key(Qt::Key_Space));
            QVERIFY(program.waitForQuiet());
            QVERIFY2(onADay(), qPrintable(walk.focusName()));
            const int start = dayNumber();
            QVERIFY(walk.key(start < 25 ? Qt::Key_Right : Qt::Key_Left));
            QVERIFY(walk.key(start < 25 ? Qt::Key_Right : Qt::Key_Left));
            const QString end = walk.focusName();
            QVERIFY2(end != grid.dayPrefix + QString::number(start), qPrintable(end));
            QVERIFY(walk.key(Qt::Key_Space));
            QVERIFY(program.waitForQuiet());
            QCOMPARE(walk.focusName(), end);
        }

        // Down, a week at a time, into the next month.
        for (int i = 0; i < 7 && monthOf(grid.month()) == first; ++i) {
            QVERIFY(walk.key(Qt::Key_Down));
            QVERIFY2(settled(), qPrintable(walk.why()));
            QVERIFY2(onADay(), qPrintable(QStringLiteral("after Down %1: %2").arg(i + 1).arg(walk.focusName())));
        }
        QCOMPARE(monthOf(grid.month()), first.addMonths(1));
        // The next arrow goes on from the day it reached.
        const QString reachedDay = walk.focusName();
        QVERIFY(walk.key(Qt::Key_Down));
        QVERIFY2(settled(), qPrintable(walk.why()));
        QVERIFY2(onADay(), qPrintable(walk.focusName()));
        QVERIFY2(walk.focusName() != reachedDay || monthOf(grid.month()) != first.addMonths(1), qPrintable(walk.focusName()));
        // And Up, back into the first month.
        for (int i = 0; i < 9 && monthOf(grid.month()) != first; ++i) {
            QVERIFY(walk.key(Qt::Key_Up));
            QVERIFY2(settled(), qPrintable(walk.why()));
            QVERIFY2(onADay(), qPrintable(QStringLiteral("after Up %1: %2").arg(i + 1).arg(walk.focusName())));
        }
        QCOMPARE(monthOf(grid.month()), first);
        QVERIFY2(onADay(), qPrintable(walk.focusName()));
    }
};

QTEST_MAIN(TestMonthGridWalk)
#include "test_month_grid_walk.moc"
