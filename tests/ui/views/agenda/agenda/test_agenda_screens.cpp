/*
 * Runs the agenda in its compact and desktop layouts, the appointment detail, the series dialog
 * and the time zone notice against a test backend, and checks spoken names, shown texts, geometry,
 * request counts and saved pictures. A test seeds reservations and faults first, then builds an
 * AgendaScreen, whose first load already meets them. It waits with loaded(), changes state through
 * the view model or a tap, and calls settle() before it reads widgets again. Dates hang on a
 * pinned now, Wednesday 11 March 2026 at 10:20, and on weeks that start on Monday.
 */
#include "dev_reply.h"
#include "support/agenda_backend.h"
#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/agenda/cancel_series/cancel_series_dialog.h"
#include "ui/views/agenda/agenda/agenda_compact.h"
#include "ui/views/agenda/agenda/agenda_day_list.h"
#include "ui/views/agenda/agenda/agenda_desktop.h"
#include "ui/views/agenda/agenda/agenda_month_grid.h"
#include "ui/views/agenda/agenda/agenda_rows.h"
#include "ui/views/agenda/agenda/agenda_time_grid.h"
#include "ui/views/agenda/agenda/agenda_view.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_actions.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_panel.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_view.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_view_model.h"
#include "ui/widgets/agenda/app_month_calendar.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "text/whole_brackets.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/section_header.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

// A Wednesday. With Monday in column 0 of the week grid, tomorrow is column 3 and Friday column 4,
// and the tests below use those indexes directly.
const QDate kToday(2026, 3, 11);
// The pinned clock is in microseconds while reservations are stored in milliseconds, hence the
// division.
constexpr qint64 kNowMs = testing_support::agendaPinnedMicros / 1000;

// Takes the clinic's wall time, not the device's, so the seeded instants stay the same whatever
// zone the tests run in. With the clinic at UTC−3, 10:00 on 16 March becomes 13:00 UTC.
qint64 clinicMs(QDate date, int hour, int minute)
{
    return ClinicTime::instantFromWall(core::CivilDateTime(date, hour, minute)).toQDateTimeUtc().toMSecsSinceEpoch();
}

// Status 2, the default, is what the tests expect to see as a session; they pass 1 for a
// reservation that has to show as a request ("Solicitud"). Creation is set 86,400,000 ms, one day,
// before the pinned now.
DevReservation at(const QString &name, qint64 startMs, int status = 2)
{
    DevReservation reservation;
    reservation.professionalId = QString::fromLatin1(devdemo::professionalId);
    reservation.clientName = name;
    reservation.startUtcMs = startMs;
    reservation.status = status;
    reservation.createdUtcMs = kNowMs - 86'400'000;
    return reservation;
}

// The agenda screen inside a shell scope that shows its sidebar or not.
struct AgendaScreen {
    // The sidebar flag is set before the view exists, so the first layout is already the wanted
    // one. The model is given the address of b.time, so the backend has to outlive the screen:
    // declare it first in each test.
    AgendaScreen(AgendaBackend &b, QSize size, bool sidebar)
    {
        root = std::make_unique<DesktopShellScope>();
        root->setHasSidebar(sidebar);
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        model = new AgendaViewModel(&b.time);
        view = new AgendaView(model, root.get());
        layout->addWidget(view);
        testing_support::showScreen(root.get(), size);
    }

    // Both halves are needed: loadedOnce() alone would accept a screen with another request still
    // running, and !anyBusy() alone would accept one that has not started loading. The result is
    // false when the wait runs out, so wrap it in QVERIFY.
    bool loaded() { return spinUntil([&] { return model->loadedOnce() && !model->anyBusy(); }); }
    // Waits for the model to go idle, then runs five rounds of events so that layouts posted by
    // the last change are carried out. A wait that runs out is not reported here; it shows up in
    // the checks that follow.
    void settle()
    {
        spinUntil([&] { return !model->anyBusy(); });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Both getters cast what the host holds at the moment and return null when there is no view of
    // that kind, so call them after the matching layout has been shown.
    AgendaCompact *compact() const { return qobject_cast<AgendaCompact *>(view->host()->compactView()); }
    AgendaDesktop *desktop() const { return qobject_cast<AgendaDesktop *>(view->host()->desktopView()); }

    // Owns the widget tree: the view sits in root's layout and is destroyed with it, so the raw
    // pointers below must not be used after root is gone.
    std::unique_ptr<DesktopShellScope> root;
    AgendaView *view = nullptr;
    AgendaViewModel *model = nullptr;
};

// The path and the shared pointer are taken by value because the coroutine is suspended while the
// page is open, and references could dangle by then. Until navigateTo finishes *out stays an
// invalid QVariant, which the tests read as "the page is still open".
core::Task<> openAndKeep(core::NavigationService *navigation, QString path, std::shared_ptr<QVariant> out)
{
    *out = co_await navigation->navigateTo(path);
}

// Object names are not unique: two layouts or reused boxes can carry the same one. isVisible() is
// also false under a hidden parent, so a match inside a layout that is not shown is passed over.
// Null means none is on screen.
QWidget *visibleNamed(QWidget *root, const QString &name)
{
    for (QWidget *candidate : root->findChildren<QWidget *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

// The spoken names of the grid's boxes of one kind, in column order; fails
// the test when a named box is hidden or a column counts other boxes than it
// shows (the grid hands its boxes from one week to the next).
QStringList gridBoxes(AgendaTimeGrid *grid, const QString &name)
{
    // A broken rule comes back as a list with one entry that tells the reason, so a caller that
    // joins the list into its failure text prints that reason.
    QStringList spoken;
    int shown = 0;
    for (QWidget *column : grid->dayColumns()) {
        int named = 0;
        // Only direct children are boxes; a recursive search would also count the widgets inside
        // each box.
        for (QWidget *box : column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // A child without the prefix is a spare box, allowed to stay in the column as long as
            // it is hidden. isVisibleTo(grid) asks only about the parents up to the grid, so the
            // answer does not depend on the window being shown.
            if (!box->objectName().startsWith(QStringLiteral("agenda-grid-"))) {
                if (box->isVisibleTo(grid))
                    return {QStringLiteral("a box without a name is shown")};
                continue;
            }
            if (!box->isVisibleTo(grid))
                return {QStringLiteral("a named box is hidden")};
            ++named;
            if (box->objectName() == name) {
                spoken.append(box->accessibleName());
                ++shown;
            }
        }
        // The column states in "items" how many boxes it should show, sessions and requests
        // together, so the count covers every named box and not only the kind asked for.
        if (named != column->property("items").toInt())
            return {QStringLiteral("a column shows %1 boxes of its %2").arg(named).arg(column->property("items").toInt())};
    }
    return spoken;
}

} // namespace

class TestAgendaScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set once for the process, before the first screen of any test is built.
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        // Before anything paints an icon: glyph outlines are cached per face.
        QCOMPARE(AppFonts::loadAll(), QStringList());
    }

    void theSkeletonShowsOnePlaceholderWithoutNowLine()
    {
        AgendaBackend b;
        // The held request is never answered, so the first load cannot finish and the skeleton
        // stays up to be examined. For the same reason this test waits on showSkeleton() and not
        // on loaded(), which would run out.
        b.server.faults().hold("/api/app/staff/me");
        AgendaScreen screen(b, QSize(420, 820), false);
        QVERIFY(spinUntil([&] { return screen.model->showSkeleton(); }));
        QCoreApplication::processEvents();
        AgendaDayList *list = screen.compact()->dayList();
        // The placeholder goes through the ordinary row widgets, name line included, so it is
        // found like a real row. The header counts it too, which is why "1 sesión" is expected
        // below.
        QCOMPARE(list->rowWidgets().size(), 1);
        QCOMPARE(list->rowWidgets().first()->findChild<TextLine *>(QStringLiteral("agenda-row-name"))->text(),
                 QStringLiteral("Nombre del paciente"));
        QVERIFY(!list->nowLineWidget());
        QCOMPARE(screen.root->findChild<SectionHeader *>(QStringLiteral("agenda-day-header"))->params().trailingText,
                 QStringLiteral("1 sesión"));
    }

    void theCompactDayListFollowsTheSelectedDay()
    {
        AgendaBackend b;
        AgendaScreen screen(b, QSize(420, 820), false);
        QVERIFY(screen.loaded());
        screen.settle();
        // The same list pointer is read after every selectDate below, so a change of day has to
        // refill this list and not replace it.
        AgendaDayList *list = screen.compact()->dayList();
        // Today 10:20: Bruno at 11:00 and Ana at 16:00, the line before Bruno.
        QVERIFY(list->nowLineWidget());
        QCOMPARE(list->nowLineWidget()->accessibleName(), QStringLiteral("Ahora 10:20"));
        // Opening on today has to ask for a scroll as well, not only place the line.
        QVERIFY(list->lastScrollTarget().has_value());
        QCOMPARE(screen.root->findChild<SectionHeader *>(QStringLiteral("agenda-day-header"))->params().title,
                 QStringLiteral("Hoy, mié 11"));
        QCOMPARE(screen.root->findChild<TextLine *>(QStringLiteral("agenda-month-label"))->displayText(),
                 QStringLiteral("MARZO 2026"));
        QVERIFY(visibleNamed(screen.root.get(), QStringLiteral("agenda-requests-banner")));
        screen.model->selectDate(kToday.addDays(1));
        screen.settle();
        // The line belongs to today only: it goes away for the 12th and has to come back when
        // today is selected again further down.
        QVERIFY(!list->nowLineWidget());
        QCOMPARE(screen.compact()->lastWeekScrollTarget(), 60);
        // An empty day other than today: only the empty text.
        screen.model->selectDate(QDate(2026, 3, 15));
        screen.settle();
        QVERIFY(list->rowWidgets().isEmpty());
        QVERIFY(visibleNamed(screen.root.get(), QStringLiteral("agenda-empty")));
        // Going back to today after an empty day shows that the line was only left out for the
        // other days and is built again from the same data.
        screen.model->selectDate(kToday);
        screen.settle();
        QVERIFY(list->nowLineWidget());

        // Month mode: no "Ver Mes", the calendar's previous arrow disabled.
        auto *pill = screen.root->findChild<TapSurface *>(QStringLiteral("agenda-month-mode"));
        QVERIFY(pill->tap());
        screen.settle();
        QCOMPARE(screen.model->calendarMode(), AgendaCalendarMode::month);
        QVERIFY(!pill->isVisible());
        QVERIFY(screen.compact()->monthCalendar()->isVisible());
        QVERIFY(screen.compact()->monthCalendar()->previousArrow()->looksDisabled());
        QVERIFY(!screen.compact()->monthCalendar()->nextArrow()->looksDisabled());
        // Index 4 is the 5th, so dayCells() starts at the 1st of the month. March 2026 begins on a
        // Sunday; blank leading cells counted in the list would shift this index by six.
        QCOMPARE(screen.compact()->monthCalendar()->dayCells().at(4)->accessibleName(), QStringLiteral("jueves 5 de marzo"));
        // The mode is stored as soon as it changes. The availability test further down seeds this
        // same key to open the compact screen directly in month mode.
        QCOMPARE(b.preferences->values.value(QStringLiteral("halvo.agenda.calendarMode")), QStringLiteral("month"));
        QVERIFY(screen.root->findChild<AppButton *>(QStringLiteral("agenda-week-mode"))->tap());
        screen.settle();
        QCOMPARE(screen.model->calendarMode(), AgendaCalendarMode::week);
    }

    void aWeekSwitchShowsEachWeeksOwnBoxes()
    {
        AgendaBackend b;
        // Wednesday 18 March, one week on. Everything seeded here lies in that week, so the boxes
        // of the current week come from the backend's own data.
        const QDate next = kToday.addDays(7);
        for (int i = 0; i < 3; ++i)
            b.server.store().addReservation(at(QStringLiteral("Siguiente %1").arg(i), clinicMs(next, 9 + i, 0)));
        b.server.store().addReservation(at(QStringLiteral("Pide Siguiente"), clinicMs(next, 15, 0), 1));
        AgendaScreen screen(b, QSize(1280, 800), true);
        QVERIFY(screen.loaded());
        AgendaTimeGrid *grid = screen.desktop()->timeGrid()->grid();
        const QStringList thisWeek = gridBoxes(grid, QStringLiteral("agenda-grid-session"));
        // A week with only a few boxes would prove little about handing them over to the next one,
        // so more than five are required.
        QVERIFY2(thisWeek.size() > 5, qPrintable(thisWeek.join(QLatin1Char('/'))));
        // Kept along with the sessions for the comparison at the end, once the grid has gone to
        // the next week and back.
        const QStringList thisWeekRequests = gridBoxes(grid, QStringLiteral("agenda-grid-request"));
        QVERIFY(!thisWeekRequests.contains(QStringLiteral("Solicitud de Pide Siguiente")));
        // A box with keyboard focus lets go of it when it shows another week.
        auto *focused = qobject_cast<QWidget *>(visibleNamed(grid, QStringLiteral("agenda-grid-session")));
        focused->setFocus(Qt::TabFocusReason);
        // Confirmed before the switch, since otherwise the later check that focus is gone could
        // pass on a box that never had it.
        QVERIFY(focused->hasFocus());

        runSync(screen.model->showNextDesktopRange());
        screen.settle();
        QVERIFY(!focused->hasFocus());
        const QStringList nextWeek = gridBoxes(grid, QStringLiteral("agenda-grid-session"));
        // Exactly one match for each name: none would mean a box that was not filled again, two a
        // box left over or filled twice.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(nextWeek.filter(QStringLiteral("Siguiente %1").arg(i)).size() == 1,
                     qPrintable(nextWeek.join(QLatin1Char('/'))));
        // The spoken text of a box from this week may turn up in the next only when it contains
        // "fija"; with any other box it would mean that old text stayed on a reused widget.
        for (const QString &box : thisWeek)
            QVERIFY2(!nextWeek.contains(box) || box.contains(QStringLiteral("fija")), qPrintable(box));
        QCOMPARE(gridBoxes(grid, QStringLiteral("agenda-grid-request")).count(QStringLiteral("Solicitud de Pide Siguiente")), 1);

        runSync(screen.model->showPreviousDesktopRange());
        screen.settle();
        // Lists are compared whole and in order, so coming back has to restore the same boxes in
        // the same columns, not just the same number.
        QCOMPARE(gridBoxes(grid, QStringLiteral("agenda-grid-session")), thisWeek);
        QCOMPARE(gridBoxes(grid, QStringLiteral("agenda-grid-request")), thisWeekRequests);
    }

    void aSessionAtTheEdgesOfTheDayShowsInTheWeek_data()
    {
        // The sessions last fifty minutes: from 00:00 to 00:50 stays within Thursday, while 23:30
        // ends at 00:20 and 23:40 at 00:30 on Friday. The test therefore splits on hour == 23.
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::newRow("at midnight") << 0 << 0;
        QTest::newRow("past midnight") << 23 << 30;
        QTest::newRow("twenty minutes before midnight") << 23 << 40;
    }

    void aSessionAtTheEdgesOfTheDayShowsInTheWeek()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        AgendaBackend b;
        const QDate thursday = kToday.addDays(1);
        // Seeded before the screen is built, because the grid is read after its first load and the
        // test asks for no reload.
        b.server.store().addReservation(at(QStringLiteral("Fuera de hora"), clinicMs(thursday, hour, minute)));
        AgendaScreen screen(b, QSize(1280, 800), true);
        QVERIFY(screen.loaded());
        screen.settle();
        AgendaTimeGrid *grid = screen.desktop()->timeGrid()->grid();
        const QStringList boxes = gridBoxes(grid, QStringLiteral("agenda-grid-session"));
        // Padded to two digits to match the spoken form: hour 0 and minute 0 give "00:00", not
        // "0:0".
        const QString start = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
        // One match over all seven columns, so the part after midnight must not appear as a second
        // session box with the same start.
        QVERIFY2(boxes.filter(start + QStringLiteral(", Fuera de hora")).size() == 1, qPrintable(boxes.join(QLatin1Char('/'))));
        // Its box lies whole inside Thursday's column, with room for its name.
        QWidget *column = grid->dayColumns().at(3);
        // Column 3 is Thursday. The box is picked by its spoken start and name, since the other
        // sessions of the day share its object name.
        QWidget *box = nullptr;
        for (QWidget *candidate : column->findChildren<QWidget *>(QStringLiteral("agenda-grid-session")))
            if (candidate->accessibleName().startsWith(start + QStringLiteral(", Fuera de hora")))
                box = candidate;
        QVERIFY(box && box->isVisibleTo(grid));
        // geometry() is relative to the box's parent, the column, so it can be held directly
        // against the column's own rect.
        QVERIFY2(column->rect().contains(box->geometry()),
                 qPrintable(QStringLiteral("box at %1 of %2").arg(box->geometry().bottom()).arg(column->height())));
        // Fifty minutes tall, or to the end of its day when it runs past midnight.
        if (hour == 23)
            QVERIFY2(column->height() - box->geometry().bottom() <= 4, qPrintable(QString::number(box->geometry().bottom())));
        else
            QVERIFY(box->height() >= 40);
        // However short, the box shows its time and its name, each whole.
        const QStringList lines = box->property("shownLines").toStringList();
        // The first shown line has to be exactly the start time and the second has to begin with
        // the name's first word; even the box from 23:40, with twenty minutes left in its day,
        // must keep both.
        QVERIFY2(lines.size() >= 2 && lines.at(0) == start && lines.at(1).startsWith(QStringLiteral("Fuera")),
                 qPrintable(lines.join(QLatin1Char('/'))));
        if (hour == 23) {
            // Its end after midnight is no session of Friday: no box, no
            // hour. It is marked in the band above the hours, on Friday,
            // as the end of Thursday's session, and the week keeps the
            // practice's hours from 08:00.
            const QString end = formatClock((hour * 60 + minute + 50) % 1440);
            // For 23:30 the end is (1380 + 30 + 50) % 1440 = 20, which is "00:20"; for 23:40 it is
            // 30, "00:30". The same sentence is compared again with the compact list's card, so
            // both layouts have to speak it alike.
            const QString spoken = QStringLiteral("Fin de la sesión del jueves, de ") + start + QStringLiteral(" a ") + end
                                   + QStringLiteral(", Fuera de hora");
            // If the piece after midnight counted as a session of Friday, the grid would have to
            // begin at hour 0 and push the working day down for all seven columns.
            QCOMPARE(grid->hours().first, 8);
            QWidget *friday = grid->dayColumns().at(4);
            // Hidden boxes are skipped because a spare one may still carry the name it had before;
            // only what is shown on Friday counts.
            for (QWidget *other : friday->findChildren<QWidget *>(QStringLiteral("agenda-grid-session")))
                QVERIFY2(!other->isVisibleTo(grid) || !other->accessibleName().contains(QStringLiteral("Fuera de hora")),
                         qPrintable(other->accessibleName()));
            const QList<QWidget *> ends = grid->nightEnds();
            QCOMPARE(ends.size(), 1);
            QWidget *after = ends.first();
            QCOMPARE(after->accessibleName(), spoken);
            // The drawn text is shorter than the spoken one: it leaves out the weekday and the
            // start, which only the accessible name carries.
            QCOMPARE(after->property("shownText").toString(), QStringLiteral("Hasta ") + end + QStringLiteral(" · Fuera de hora"));
            QVERIFY(after->isVisibleTo(grid));
            // Over Friday, in the band between the day's header and its first hour.
            const QRect fridayPlace = friday->geometry();
            // Compares the horizontal edges only; the vertical place is checked next against the
            // header and the body. It relies on the mark and the column having the same parent,
            // since geometry() is relative to it.
            QVERIFY2(after->geometry().left() >= fridayPlace.left() && after->geometry().right() <= fridayPlace.right(),
                     qPrintable(QStringLiteral("%1-%2 in %3-%4").arg(after->geometry().left()).arg(after->geometry().right())
                                    .arg(fridayPlace.left()).arg(fridayPlace.right())));
            // The band takes height only when some session runs past midnight; the branch for
            // 00:00 below expects exactly 0.
            QVERIFY(grid->nightBandHeight() > 0);
            QVERIFY(after->geometry().top() >= AgendaTimeGrid::kHeaderHeight);
            // From top to bottom the grid has the header, the band, a gap of kBodyGap and then the
            // body. The mark has to end above the gap, so it cannot touch the first hour.
            QVERIFY(after->geometry().bottom() < grid->bodyTop() - AgendaTimeGrid::kBodyGap);
            // The columns start at bodyTop(), so a band that opens moves them down instead of
            // covering them.
            QCOMPARE(fridayPlace.top(), grid->bodyTop());
            QVERIFY(after->height() < AgendaTimeGrid::kHourHeight / 2);

            // The compact list of Friday opens with the same mark, not a
            // session, and counts only Friday's own sessions.
            AgendaScreen compact(b, QSize(420, 820), false);
            // A second screen with a model of its own loads from the same backend, so both layouts
            // are compared on the same stored reservation.
            QVERIFY(compact.loaded());
            compact.model->selectDate(thursday.addDays(1));
            compact.settle();
            const QList<QWidget *> rows = compact.compact()->dayList()->rowWidgets();
            QVERIFY(!rows.isEmpty());
            QCOMPARE(rows.first()->objectName(), QStringLiteral("agenda-night-end"));
            // Without a card or a status the row cannot be taken for an appointment of Friday; the
            // loop over Thursday's rows further down also counts by card.
            QVERIFY(!rows.first()->findChild<QWidget *>(QStringLiteral("agenda-row-card")));
            QVERIFY(!rows.first()->findChild<QWidget *>(QStringLiteral("agenda-row-status")));
            QCOMPARE(rows.first()->findChild<QWidget *>(QStringLiteral("agenda-night-end-card"))->accessibleName(), spoken);
            QCOMPARE(rows.first()->findChild<TextLine *>(QStringLiteral("agenda-night-end-text"))->displayText(),
                     QStringLiteral("Hasta las ") + end + QStringLiteral(" · Fuera de hora"));
            // The number announced has to equal the day's own sessions, and the empty text has to
            // show exactly when that number is 0, even though the mark already fills one row of
            // the list.
            const int fridayCount = int(compact.model->daySessions().size());
            QCOMPARE(compact.model->sessionCount(), fridayCount);
            QCOMPARE(bool(visibleNamed(compact.root.get(), QStringLiteral("agenda-empty"))), fridayCount == 0);
            QVERIFY_GEOMETRY(compact.root.get());
            // Spaces in the data tag become dashes for the file name, so "past midnight" ends in
            // "day-after-past-midnight". An empty result means that no picture was saved.
            QVERIFY(!testing_support::saveScreen(compact.root.get(), "agenda-compact-day-after-" + QString(QTest::currentDataTag()).replace(' ', '-')).isEmpty());
            // Thursday counts it, once.
            compact.model->selectDate(thursday);
            compact.settle();
            // Rows without a card are passed over, so a night's end could not raise the count. A
            // result of 1 shows that the session is listed on the day it starts and is not split
            // in two.
            int named = 0;
            for (QWidget *row : compact.compact()->dayList()->rowWidgets())
                if (auto *card = row->findChild<QWidget *>(QStringLiteral("agenda-row-card")))
                    named += card->accessibleName().contains(QStringLiteral("Fuera de hora")) ? 1 : 0;
            QCOMPARE(named, 1);
            QCOMPARE(compact.model->sessionCount(), int(compact.model->daySessions().size()));
        } else {
            // The session from 00:00 ends at 00:50 on its own day, so nothing is carried over and
            // the band stays closed.
            QVERIFY(grid->nightEnds().isEmpty());
            QCOMPARE(grid->nightBandHeight(), 0);
        }
        QVERIFY_GEOMETRY(screen.root.get());
        // The picture shows the end of the day.
        if (hour == 23)
            for (QScrollArea *scroll : screen.root->findChildren<QScrollArea *>())
                if (scroll->isVisible() && scroll->widget() && scroll->widget()->isAncestorOf(box))
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Lets the widgets take the new scroll position before the picture is taken.
        QCoreApplication::processEvents();
        QVERIFY(!testing_support::saveScreen(screen.root.get(),
                                             "agenda-desktop-week-" + QString(QTest::currentDataTag()).replace(' ', '-'))
                     .isEmpty());
    }

    // The evening before the week: a Sunday session that runs past midnight
    // ends in the band above Monday's hours, not in Monday's first hour.
    void theSundayBeforeRunsIntoMonday()
    {
        AgendaBackend b;
        // Wednesday is day 3, so the offset is 1 - 3 - 1 = -3 and the date is Sunday 8 March, the
        // day before the first column of the week shown.
        const QDate sunday = kToday.addDays(1 - kToday.dayOfWeek() - 1);
        // 23:50 plus fifty minutes is 00:40 on Monday. The session starts before the week's first
        // day, so the mark can only appear if the data behind the grid reaches back to the evening
        // before.
        b.server.store().addReservation(at(QStringLiteral("Domingo Tarde"), clinicMs(sunday, 23, 50)));
        AgendaScreen screen(b, QSize(1280, 800), true);
        QVERIFY(screen.loaded());
        screen.settle();
        AgendaTimeGrid *grid = screen.desktop()->timeGrid()->grid();
        QCOMPARE(grid->dayColumns().first()->property("date").toDate(), sunday.addDays(1));
        // As with the other nights, a tail in Monday's first hour must not pull the start of the
        // grid from 08:00 to 00:00.
        QCOMPARE(grid->hours().first, 8);
        const QList<QWidget *> ends = grid->nightEnds();
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first()->accessibleName(), QStringLiteral("Fin de la sesión del domingo, de 23:50 a 00:40, Domingo Tarde"));
        // The mark is filed under Monday, where it is drawn, while its spoken text names Sunday,
        // where the session began.
        QCOMPARE(ends.first()->property("date").toDate(), sunday.addDays(1));
        QVERIFY(ends.first()->geometry().bottom() < grid->bodyTop());
        // In a week at 1280 px the band is narrow: it keeps the name's first
        // word whole and leaves out "Hasta " ("Hasta 00:40 · D…" before).
        const QString fitted = ends.first()->property("fittedText").toString();
        QVERIFY2(fitted.contains(QStringLiteral("Domingo")) && fitted.contains(QStringLiteral("00:40")), qPrintable(fitted));
        // Searches the whole grid, since Sunday the 8th has no column here and the session must
        // not appear as a box on any other day.
        for (QWidget *box : grid->findChildren<QWidget *>(QStringLiteral("agenda-grid-session")))
            QVERIFY2(!box->isVisibleTo(grid) || !box->accessibleName().contains(QStringLiteral("Domingo Tarde")),
                     qPrintable(box->accessibleName()));
        // A tap on it opens the session, as a box would.
        QVERIFY(static_cast<TapSurface *>(ends.first())->hasAction());
    }

    void bothLayoutsShareTheViewModel()
    {
        AgendaBackend b;
        AgendaScreen screen(b, QSize(1280, 800), false);
        QVERIFY(screen.loaded());
        // The window is 1280 px wide and still compact: the sidebar flag decides which layout the
        // host shows, not the width alone.
        QVERIFY(!screen.view->host()->showsDesktop());
        // Taken before the switch. Both layouts read one model, so showing the desktop one must
        // not send another agenda request.
        const int loads = int(b.server.requestsTo("/api/app/staff/agenda").size());
        screen.root->setHasSidebar(true);
        screen.settle();
        QVERIFY(screen.view->host()->showsDesktop());
        AgendaDesktop *desktop = screen.desktop();
        QVERIFY(desktop);
        QCOMPARE(int(b.server.requestsTo("/api/app/staff/agenda").size()), loads);
        AgendaTimeGrid *grid = desktop->timeGrid()->grid();
        QCOMPARE(grid->dayColumns().size(), 7);
        QCOMPARE(grid->findChildren<QWidget *>(QStringLiteral("agenda-grid-session")).size() > 5, true);
        QVERIFY(grid->nowLine());
        // findChildren also returns hidden widgets, so this asks that no request box was made at
        // all for this week, not merely that none is shown.
        QCOMPARE(grid->findChildren<QWidget *>(QStringLiteral("agenda-grid-request")).size(), 0);
        // "Día" while in the day view changes nothing and loads nothing.
        runSync(screen.model->showDesktopView(AgendaDesktopView::day));
        // Counted after the first change to the day view, which may load something; only the
        // repeated call has to leave the number as it was.
        const int dayLoads = int(b.server.requestsTo("/api/app/staff/agenda").size());
        runSync(screen.model->showDesktopView(AgendaDesktopView::day));
        QCOMPARE(int(b.server.requestsTo("/api/app/staff/agenda").size()), dayLoads);
        screen.settle();
        // The same grid object goes from seven columns to one, so the pointer taken in the week
        // view stays usable here.
        QCOMPARE(grid->dayColumns().size(), 1);
        QVERIFY(grid->minimumGridWidth() >= 384);
        // Another day: no present-minute line.
        runSync(screen.model->showNextDesktopRange());
        screen.settle();
        QVERIFY(!grid->nowLine());
        // Taking the sidebar away has to bring the compact layout back, so the switch works in
        // both directions on one screen.
        screen.root->setHasSidebar(false);
        screen.settle();
        QVERIFY(!screen.view->host()->showsDesktop());
    }

    void theMonthGridShowsThreeChipsAndTheRest()
    {
        AgendaBackend b;
        // Five sessions and two requests make seven items on this day. Three get a chip, so "+4
        // más" is expected, and the cell speaks of "7 turnos".
        const QDate busy(2026, 3, 26);
        for (int i = 0; i < 5; ++i)
            b.server.store().addReservation(at(QStringLiteral("Paciente %1").arg(i), clinicMs(busy, 9 + i, 0)));
        for (int i = 0; i < 2; ++i)
            b.server.store().addReservation(at(QStringLiteral("Pide %1").arg(i), clinicMs(busy, 15 + i, 0), 1));
        // One session and four requests make five: three chips and "+2 más". The requests have no
        // client name, so their chips have to fall back to "Solicitud" after the hour.
        const QDate requests(2026, 3, 24);
        b.server.store().addReservation(at(QStringLiteral("Sola"), clinicMs(requests, 9, 0)));
        for (int i = 0; i < 4; ++i)
            b.server.store().addReservation(at(QString(), clinicMs(requests, 11 + i, 0), 1));
        AgendaScreen screen(b, QSize(1280, 800), true);
        QVERIFY(screen.loaded());
        runSync(screen.model->showDesktopView(AgendaDesktopView::month));
        screen.settle();
        // Both texts are computed from the model alone, without a grid, so they can be checked for
        // any date of the loaded month.
        QCOMPARE(AgendaMonthGrid::chipTexts(*screen.model, busy),
                 QStringList({"09:00 Paciente 0", "10:00 Paciente 1", "11:00 Paciente 2"}));
        QCOMPARE(AgendaMonthGrid::moreText(*screen.model, busy), QStringLiteral("+4 más"));
        QCOMPARE(AgendaMonthGrid::chipTexts(*screen.model, requests),
                 QStringList({"09:00 Sola", "11:00 Solicitud", "12:00 Solicitud"}));
        QCOMPARE(AgendaMonthGrid::moreText(*screen.model, requests), QStringLiteral("+2 más"));
        AgendaMonthGrid *grid = screen.desktop()->monthGrid();
        // Six weeks of seven days, so the grid also holds cells for days outside March. The wanted
        // cell is therefore found by its date property and not by its position.
        QCOMPARE(grid->cells().size(), 42);
        TapSurface *cell = nullptr;
        for (TapSurface *candidate : grid->cells())
            if (candidate->property("date").toDate() == busy)
                cell = candidate;
        QCOMPARE(cell->accessibleName(), QStringLiteral("Jueves 26 de marzo, 7 turnos"));
        QVERIFY(cell->tap());
        // The tap starts a change that ends later, so the test waits for the view to switch before
        // it checks that the day opened is the one tapped.
        QVERIFY(spinUntil([&] { return screen.model->desktopView() == AgendaDesktopView::day; }));
        QCOMPARE(screen.model->desktopAnchor(), busy);
    }

    void cancellingAnAppointment_data()
    {
        // The flow name decides three things in the test: which appointment is opened, what the
        // server is made to answer, and how the page has to end up.
        QTest::addColumn<QString>("flow");
        QTest::newRow("single, not a series") << "plain";
        QTest::newRow("series of one") << "one";
        QTest::newRow("dismissed") << "dismiss";
        QTest::newRow("only this one") << "single";
        QTest::newRow("the whole series") << "series";
        QTest::newRow("failure") << "fail";
        QTest::newRow("while the request runs") << "held";
    }

    void cancellingAnAppointment()
    {
        QFETCH(QString, flow);
        AgendaBackend b(QSize(420, 820));
        b.show();
        // Fourteen days from the pinned now, which covers the 18th, where the flows about a series
        // take their appointment.
        runSync(b.agenda->loadAgenda(QDateTime::fromMSecsSinceEpoch(kNowMs, Qt::UTC),
                                     QDateTime::fromMSecsSinceEpoch(kNowMs, Qt::UTC).addDays(14)));
        // Flows without a series use an appointment of today; the rest use one a week later that
        // belongs to a series. The lookup below repeats the same condition for the date, so change
        // both together.
        const QString name = flow == QStringLiteral("plain") || flow == QStringLiteral("fail") || flow == QStringLiteral("held")
                                 ? QStringLiteral("Bruno Castro")
                                 : QStringLiteral("Ana Sosa");
        std::optional<models::StaffAppointmentRow> row;
        for (const models::StaffAppointmentRow &candidate : b.agenda->appointmentsOn(flow == QStringLiteral("plain") || flow == QStringLiteral("fail") || flow == QStringLiteral("held") ? kToday : kToday.addDays(7)))
            if (candidate.clientName() == name)
                row = candidate;
        QVERIFY(row);
        // Has to come before the navigation: the route carries no id, and the page works on the
        // selected appointment.
        b.agenda->setSelectedAppointment(row);
        // Armed after loadAgenda, since it answers the next request to any staff path and the load
        // would have used it up. A count of 1 makes the real series look like a single session,
        // which has to be cancelled without asking.
        if (flow == QStringLiteral("one"))
            b.server.faults().answerNext("/api/app/staff/*", DevReply::json(Json{{"count", 1}, {"message", "Se cancelará 1 sesión de la serie."}}));
        if (flow == QStringLiteral("fail"))
            b.server.faults().answerNext("/api/app/staff/*", DevReply::error(500, QStringLiteral("No se pudo cancelar.")));
        // Keeps every staff request waiting, so the page stays busy for as long as the test looks
        // at it.
        if (flow == QStringLiteral("held"))
            b.server.faults().hold("/api/app/staff/*");
        auto result = std::make_shared<QVariant>();
        // Started without waiting for it: navigateTo completes only once the page closes, so
        // running it to its end here would never reach the tap on the button.
        core::spawn(openAndKeep(b.navigation, QStringLiteral("/turno-detalle-view"), result), "test.open");
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QStringLiteral("/turno-detalle-view"); }));
        auto *page = qobject_cast<TurnoDetalleView *>(b.stack->currentWidget());
        QVERIFY(page);
        // Counted before the tap, so the later checks measure only what this flow sends.
        const int cancels = int(b.server.requestsTo(QByteArray("/api/app/staff/") + row->id().toUtf8() + "/cancel").size());
        QVERIFY(page->actions()->cancelButton()->tap());
        const QByteArray cancelPath = QByteArray("/api/app/staff/") + row->id().toUtf8() + "/cancel";
        const QByteArray seriesPath = QByteArray("/api/app/staff/") + row->id().toUtf8() + "/cancel-series";
        if (flow == QStringLiteral("held")) {
            // The busy flag has to block all three buttons, not just the one tapped, so no second
            // action can start while the first one runs. The event rounds give the buttons time to
            // take the new state.
            QVERIFY(spinUntil([&] { return page->viewModel()->isBusy(); }));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(page->actions()->prepareButton()->params().label, QStringLiteral("Abriendo…"));
            QVERIFY(page->actions()->prepareButton()->looksDisabled());
            QVERIFY(page->actions()->cancelButton()->looksDisabled());
            QVERIFY(page->actions()->messageButton()->looksDisabled());
            return;
        }
        if (flow == QStringLiteral("plain") || flow == QStringLiteral("one")) {
            // A valid result means that the page closed, and true is what it hands back after a
            // cancellation. The appointment must be gone from the service as well, with no series
            // dialog left on screen.
            QVERIFY(spinUntil([&] { return result->isValid(); }));
            QCOMPARE(result->toBool(), true);
            QCOMPARE(int(b.server.requestsTo(cancelPath).size()), cancels + 1);
            QVERIFY(!b.agenda->appointmentById(row->id()));
            QVERIFY(!visibleNamed(b.window.get(), QStringLiteral("cancel-series-dialog")));
            return;
        }
        if (flow == QStringLiteral("fail")) {
            // On an error from the server a message appears and nothing else moves: the page stays
            // open, the appointment stays in the service and the caller has no result yet.
            QVERIFY(spinUntil([&] { return visibleNamed(b.window.get(), QStringLiteral("dialog-basic-content")); }));
            QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/turno-detalle-view"));
            QVERIFY(b.agenda->appointmentById(row->id()));
            QVERIFY(!result->isValid());
            return;
        }
        QWidget *dialog = nullptr;
        // The lambda assigns and tests in one step, so the wait ends with the pointer to the
        // dialog already in hand.
        QVERIFY(spinUntil([&] { return (dialog = visibleNamed(b.window.get(), QStringLiteral("cancel-series-dialog"))); }));
        QCOMPARE(dialog->findChild<TextLine *>(QStringLiteral("cancel-series-description"))->text(),
                 QStringLiteral("Se cancelarán 2 sesiones de la serie."));
        if (flow == QStringLiteral("dismiss")) {
            // With the dialog on top, going back closes only the dialog; the route checked below
            // is still the detail page.
            b.navigation->back();
            // A condition that never holds makes the wait last its full time, which gives a
            // request sent by mistake the chance to arrive before the counts are read.
            spinUntil([] { return false; }, 100);
            QCOMPARE(int(b.server.requestsTo(cancelPath).size()), cancels);
            QCOMPARE(int(b.server.requestsTo(seriesPath).size()), 0);
            QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/turno-detalle-view"));
            return;
        }
        const QString key = flow == QStringLiteral("single") ? QStringLiteral("cancel-series-confirm-single")
                                                             : QStringLiteral("cancel-series-confirm-series");
        QVERIFY(dialog->findChild<AppButton *>(key)->tap());
        QVERIFY(spinUntil([&] { return result->isValid(); }));
        QCOMPARE(result->toBool(), true);
        // Each button may use only its own path: "single" adds one request to cancel and none to
        // cancel-series, "series" the reverse.
        QCOMPARE(int(b.server.requestsTo(cancelPath).size()), cancels + (flow == QStringLiteral("single") ? 1 : 0));
        QCOMPARE(int(b.server.requestsTo(seriesPath).size()), flow == QStringLiteral("series") ? 1 : 0);
    }

    void theDetailsLabels()
    {
        AgendaBackend b(QSize(420, 820));
        models::StaffAppointmentRow::Fields row;
        row.id = QStringLiteral("x");
        // Spaces at both ends and a run of them in the middle: the first name has to come out as
        // "Ana", neither empty nor with blanks around it.
        row.clientName = QStringLiteral("  Ana   María Sosa ");
        row.start = QStringLiteral("10:00");
        row.end = QStringLiteral("10:50");
        row.date = QDate(2026, 3, 16);
        // A note made of spaces only. The panel then leaves the note section out, while the page
        // still has it, as the two checks below show.
        row.patientNote = QStringLiteral("   ");
        b.agenda->setSelectedAppointment(models::StaffAppointmentRow(row));
        // Takes no argument: it reads the appointment selected in the agenda service, so the
        // selection has to be made first.
        TurnoDetalleViewModel model;
        QCOMPARE(model.clientFirstName(), QStringLiteral("Ana"));
        QCOMPARE(model.timeLabel(), QStringLiteral("10:00 – 10:50"));
        QCOMPARE(model.paymentLabel(), QStringLiteral("Sin cobro registrado"));
        // The id "x" was made up for this test and belongs to no stored reservation, so what
        // depends on one has to be absent and the payment label falls back to its default text.
        QVERIFY(!model.reservation());
        QVERIFY(!model.recurrenceLabel());
        TurnoDetallePanel panel;
        QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("turno-detalle-nota")));
        QVERIFY(!panel.actions()->messageButton());
        TurnoDetalleView page;
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("turno-detalle-nota")));
        row.clientName = QString();
        // The model built earlier is asked again after the selection changes, so it has to read
        // the current one and not a copy from its start. An empty name gives "paciente".
        b.agenda->setSelectedAppointment(models::StaffAppointmentRow(row));
        QCOMPARE(model.clientFirstName(), QStringLiteral("paciente"));
    }

    void theZoneNoticeSpeaksBothZones()
    {
        AgendaBackend b;
        // Two hours behind the clinic, so the same start reads 10:00 at the clinic and 08:00 on
        // the device.
        b.deviceZone.setZone("America/Bogota");
        BookingZoneNotice::Params params;
        params.start = core::Instant::fromMillis(clinicMs(QDate(2026, 3, 16), 10, 0));
        params.end = core::Instant::fromMillis(clinicMs(QDate(2026, 3, 16), 11, 0));
        BookingZoneNotice notice(params);
        QVERIFY(notice.showsNotice());
        QCOMPARE(notice.bannerText(),
                 QStringLiteral("Tu zona horaria (UTC−5) es distinta a la del consultorio (Montevideo, UTC−3). Los "
                                "horarios están en hora del terapeuta. Ver en tu hora local"));
        // The banner shows the same words, each bracket kept on one line:
        // "(Montevideo, UTC−3)" never breaks after its comma.
        QCOMPARE(notice.banner()->params().message, ui::keepBracketsWhole(notice.bannerText()));
        QVERIFY(notice.banner()->params().message.contains(QStringLiteral("(Montevideo,\u00A0UTC−3)")));
        notice.resize(400, 300);
        notice.show();
        // Each entry joins a heading and its time with "|". 10:00 at UTC−3 is 13:00 UTC, which is
        // 08:00 at UTC−5, and the end at 11:00 becomes 09:00 in the same way.
        QCOMPARE(notice.summaryLines(), QStringList({"Hora del terapeuta · UTC−3|Lun 16 mar · 10:00 a 11:00",
                                                     "Tu hora local · UTC−5|Lun 16 mar · 08:00 a 09:00"}));
        // The tap changes which zone the times are read in, so the text turns round: it names the
        // local time now shown and offers the clinic's.
        QVERIFY(notice.banner()->tap());
        QCOMPARE(notice.bannerText(), QStringLiteral("Mostrando tu hora local (UTC−5). Ver horario de Montevideo (UTC−3)"));
        // The preference is static and was switched by the tap; switching it back keeps it from
        // leaking into the notice below and the tests that follow.
        ClinicTime::togglePreferDeviceLocal();
        // Another zone name with the same offset as Montevideo, UTC−3. No notice is due, so what
        // counts is the difference in hours and not the name.
        b.deviceZone.setZone("America/Argentina/Buenos_Aires");
        BookingZoneNotice same(params);
        QVERIFY(!same.showsNotice());
    }

    // The weekly hours and blocks that cannot be read: the appointments
    // stand in both layouts; the desktop week and the compact month say the
    // availability could not be read, with "Reintentar", and shade no day
    // off; once the server answers, "Reintentar" brings the days off back.
    void anUnreadAvailabilityLeavesTheAppointments_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        // Makes four rows, from "compact-light" to "desktop-dark"; the tag is reused below as the
        // end of the picture's file name.
        for (bool desktop : {false, true})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(desktop ? u"desktop" : u"compact",
                                                                     dark ? u"dark" : u"light")))
                    << desktop << dark;
    }

    void anUnreadAvailabilityLeavesTheAppointments()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        AgendaBackend b;
        // Both availability paths fail from the first load on, while the agenda itself still
        // answers, so the screen counts as loaded with only this part missing.
        b.server.faults().status("/api/app/staff/availability", 500, 20);
        b.server.faults().status("/api/app/staff/month-availability", 500, 20);
        // Stored before the screen is built, because the mode is read from the preferences; the
        // compact layout then opens with the month calendar on show.
        if (!desktop)
            b.preferences->values.insert(QStringLiteral("halvo.agenda.calendarMode"), QStringLiteral("month"));
        AgendaScreen screen(b, desktop ? QSize(1280, 800) : QSize(420, 860), desktop);
        QVERIFY(screen.loaded());
        screen.settle();
        QWidget *root = screen.root.get();
        // The message for an agenda that failed as a whole must not appear, only the line about
        // the availability.
        QVERIFY(!visibleNamed(root, QStringLiteral("agenda-load-failed")));
        QWidget *line = visibleNamed(root, QStringLiteral("agenda-availability-unread"));
        QVERIFY(line);
        QCOMPARE(line->findChild<TextLine *>(QStringLiteral("agenda-availability-unread-message"))->text(),
                 QStringLiteral("No se pudo cargar tu disponibilidad."));
        if (desktop) {
            // Sunday is drawn as any day, not as one off.
            QVERIFY(!screen.model->isDayOff(QDate(2026, 3, 15)));
        } else {
            // The month's days are graded neither free nor closed.
            QVERIFY(screen.compact()->monthCalendar()->isVisible());
            QCOMPARE(screen.compact()->monthCalendar()->params().availability(QDate(2026, 3, 17)),
                     professional_calendar::DayAvailability::unknown);
        }
        // Today's appointments stand.
        QCOMPARE(screen.model->sessionsOn(kToday).size(), 2);
        QVERIFY_GEOMETRY(root);
        QVERIFY(!testing_support::saveScreen(root, QStringLiteral("agenda-availability-unread-") +
                                                        QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());

        // Lifted before the click, so the retry is the first request that can succeed.
        b.server.faults().clear();
        auto *retry = qobject_cast<AppButton *>(visibleNamed(root, QStringLiteral("agenda-availability-unread-retry")));
        QVERIFY(retry);
        // A real press and release go through the button's mouse handling, which calling tap() on
        // it directly would pass by.
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return !visibleNamed(root, QStringLiteral("agenda-availability-unread")); }));
        // The same Sunday that counted as an ordinary day while nothing could be read is off
        // again, which shows that the retry reached the model and did not only hide the line.
        QVERIFY(screen.model->isDayOff(QDate(2026, 3, 15)));
        QVERIFY_GEOMETRY(root);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        // Holds the light or dark theme until the test returns, so every block below draws in the
        // scheme named in its files.
        testing_support::ScreenTheme theme(dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            // Each block has its own backend and screen, so a mode or selection left by one
            // picture cannot show in the next.
            AgendaBackend b;
            AgendaScreen screen(b, QSize(420, 860), false);
            QVERIFY(screen.loaded());
            screen.settle();
            QVERIFY_GEOMETRY(screen.root.get());
            QVERIFY(!testing_support::saveScreen(screen.root.get(), "agenda-compact-week" + scheme).isEmpty());
            runSync(screen.model->showMonthView());
            screen.settle();
            QVERIFY_GEOMETRY(screen.root.get());
            QVERIFY(!testing_support::saveScreen(screen.root.get(), "agenda-compact-month" + scheme).isEmpty());
        }
        {
            AgendaBackend b;
            AgendaScreen screen(b, QSize(1280, 800), true);
            QVERIFY(screen.loaded());
            screen.settle();
            QVERIFY_GEOMETRY(screen.root.get());
            QVERIFY(!testing_support::saveScreen(screen.root.get(), "agenda-desktop-week" + scheme).isEmpty());
            runSync(screen.model->showDesktopView(AgendaDesktopView::day));
            screen.settle();
            QVERIFY(!testing_support::saveScreen(screen.root.get(), "agenda-desktop-day" + scheme).isEmpty());
            runSync(screen.model->showDesktopView(AgendaDesktopView::month));
            screen.settle();
            QVERIFY_GEOMETRY(screen.root.get());
            QVERIFY(!testing_support::saveScreen(screen.root.get(), "agenda-desktop-month" + scheme).isEmpty());
        }
        {
            // Scrolled to the end, the day's last row and its chip stand clear
            // above the floating "Agendar".
            AgendaBackend b;
            // Compact, because there is no sidebar, and only 600 px high, so that the day's rows
            // have to scroll under the floating button.
            AgendaScreen screen(b, QSize(800, 600), false);
            QVERIFY(screen.loaded());
            screen.settle();
            QWidget *fab = screen.root->findChild<QWidget *>(QStringLiteral("agenda-manual-fab"));
            QScrollArea *scroll = nullptr;
            // The page's own scroll: the tallest (the day strip scrolls sideways).
            for (QScrollArea *candidate : screen.root->findChildren<QScrollArea *>())
                if (candidate->isVisible() && candidate->widget() && (!scroll || candidate->height() > scroll->height()))
                    scroll = candidate;
            QVERIFY(fab && fab->isVisible() && scroll);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            // The button's top and the rows' bottoms are both measured in root's coordinates,
            // since the rows live inside the scrolled widget and the button does not.
            const int fabTop = fab->mapTo(screen.root.get(), QPoint(0, 0)).y();
            // Becomes the lowest bottom edge of all shown widgets in the page. The point (0,
            // height) lies one pixel past a widget, so a value equal to fabTop means that they
            // touch without overlapping.
            int lowest = 0;
            for (QWidget *w : scroll->widget()->findChildren<QWidget *>())
                if (w->isVisibleTo(scroll->widget()) && !w->size().isEmpty())
                    lowest = qMax(lowest, w->mapTo(screen.root.get(), QPoint(0, w->height())).y());
            QVERIFY2(lowest <= fabTop, qPrintable(QStringLiteral("rows end at %1, Agendar starts at %2").arg(lowest).arg(fabTop)));
            QVERIFY(!testing_support::saveScreen(screen.root.get(), "agenda-compact-scrolled-to-end" + scheme).isEmpty());
        }
        {
            // The narrowest desktop window: the page beside the sidebar still
            // shows the whole week, Sunday included, without a sideways scroll.
            AgendaBackend b;
            // The scope only states that there is a sidebar and does not draw one, so its width is
            // taken off the 840 px window by hand to leave the page its real space.
            AgendaScreen screen(b, QSize(840 - DesktopShell::kSidebarWidth, 800), true);
            QVERIFY(screen.loaded());
            screen.settle();
            auto *scroller = screen.root->findChild<AgendaTimeGridScroller *>(QStringLiteral("agenda-time-grid-scroller"));
            QVERIFY(scroller && scroller->isVisible());
            // A maximum of 0 means that the content is no wider than the view, so all seven days
            // are in sight.
            QCOMPARE(scroller->scrollArea()->horizontalScrollBar()->maximum(), 0);
            QVERIFY_GEOMETRY(screen.root.get());
            QVERIFY(!testing_support::saveScreen(screen.root.get(), "agenda-desktop-week-narrowest" + scheme).isEmpty());
        }
        {
            AgendaBackend b(QSize(420, 820));
            runSync(b.agenda->loadAgenda(QDateTime::fromMSecsSinceEpoch(kNowMs, Qt::UTC),
                                         QDateTime::fromMSecsSinceEpoch(kNowMs, Qt::UTC).addDays(14)));
            // The panel and the page both show the selected appointment, so it has to be set
            // before either of them is built.
            for (const models::StaffAppointmentRow &candidate : b.agenda->appointmentsOn(kToday))
                if (candidate.clientName() == QStringLiteral("Ana Sosa"))
                    b.agenda->setSelectedAppointment(candidate);
            TurnoDetallePanel panel;
            testing_support::showScreen(&panel, QSize(440, 800));
            QVERIFY_GEOMETRY(&panel);
            QVERIFY(!testing_support::saveScreen(&panel, "turno-detalle-panel" + scheme).isEmpty());
            TurnoDetalleView page;
            testing_support::showScreen(&page, QSize(420, 820));
            QVERIFY_GEOMETRY(&page);
            QVERIFY(!testing_support::saveScreen(&page, "turno-detalle-page" + scheme).isEmpty());
            core::DialogRequest request;
            request.title = QStringLiteral("Cancelar turnos de la serie");
            request.description = QStringLiteral("Se cancelarán 3 sesiones de la serie.");
            // Built directly from a request with a callback that does nothing, since only its look
            // matters here; no navigation or server takes part.
            CancelSeriesDialog dialog(request, [](const core::DialogResponse &) {});
            testing_support::showScreen(&dialog, dialog.sizeHint());
            QVERIFY_GEOMETRY(&dialog);
            QVERIFY(!testing_support::saveScreen(&dialog, "cancel-series-dialog" + scheme).isEmpty());
            // The notice shows only when the device and the clinic differ in offset, so the zone
            // is changed before it is built.
            b.deviceZone.setZone("America/Bogota");
            BookingZoneNotice::Params params;
            params.start = core::Instant::fromMillis(clinicMs(QDate(2026, 3, 16), 10, 0));
            params.end = core::Instant::fromMillis(clinicMs(QDate(2026, 3, 16), 11, 0));
            BookingZoneNotice notice(params);
            testing_support::showScreen(&notice, QSize(400, notice.sizeHint().height() + 40));
            QVERIFY(!testing_support::saveScreen(&notice, "booking-zone-notice" + scheme).isEmpty());
        }
    }
};

QTEST_MAIN(TestAgendaScreens)
#include "test_agenda_screens.moc"
