/*
 * Exercises the weekly availability page in its compact and desktop layouts, with real widgets,
 * simulated input and a test backend. A Screen builds the page and waits for the week to load;
 * tests then tap cells or send mouse events to the window, and read the outcome from the view
 * model and from the visible widgets. Most state is kept as one draft per day, which edits change
 * at once and a save sends to the server. Layout changes, scrolling and repainting need the event
 * loop, so settle() comes between an action and a check on widgets. The copy-day dialog and sheet
 * are tested directly, without a page around them.
 */
#include "support/agenda_backend.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "ui/views/agenda/agenda/agenda_view.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/views/availability/copy_day/copy_day_sheet.h"
#include "ui/views/availability/copy_day/copy_day_dialog.h"
#include "ui/views/availability/disponibilidad/disponibilidad_compact.h"
#include "ui/views/availability/disponibilidad/disponibilidad_desktop.h"
#include "ui/views/availability/disponibilidad/disponibilidad_view.h"
#include "ui/views/availability/disponibilidad/disponibilidad_view_model.h"
#include "ui/widgets/availability/copy_day_choices.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QScrollArea>
#include <QPointer>
#include <QScrollBar>
#include "ui/theme/app_fonts.h"

#include <QTest>
#include <QVBoxLayout>

using testing_support::AgendaBackend;
using testing_support::spinUntil;

namespace {

// First day of the week under test. Other days are offsets from it: 1 is Tuesday the 10th, 5 is
// Saturday the 14th and 6 is Sunday the 15th.
const QDate kMonday(2026, 3, 9);
const QDate kToday(2026, 3, 11);

// A shown page with its backend, ready for input once constructed. The size and the sidebar flag
// are given together, since the tests use the sidebar for the desktop layout and leave it out for
// the compact one.
struct Screen {
    Screen(QSize size, bool sidebar) : b(size)
    {
        root = std::make_unique<DesktopShellScope>();
        root->setHasSidebar(sidebar);
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        model = new DisponibilidadViewModel;
        view = new DisponibilidadView(model, root.get());
        layout->addWidget(view);
        testing_support::showScreen(root.get(), size);
        // Seven drafts make up the whole week. Waiting for the model to be idle as well keeps
        // later checks from racing with the first load.
        spinUntil([&] { return model->drafts().size() == 7 && !model->anyBusy(); });
        settle();
    }
    // One pass may post further events, such as a layout request followed by a repaint, so several
    // are run. This does not wait for the server; use spinUntil for that.
    void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }
    // Null when the host holds no desktop view of this type, so tests check it before reaching for
    // the grid.
    DisponibilidadDesktop *desktop() const
    {
        return qobject_cast<DisponibilidadDesktop *>(view->host()->desktopView());
    }
    // Several widgets may share a name, as the slots do, and the first visible one is returned.
    // Null means none is on screen, which tests also use to prove that something is gone.
    QWidget *named(const QString &name) const
    {
        for (QWidget *widget : root->findChildren<QWidget *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    // Centre of the grid cell of (date, time), in the window's coordinates.
    QPoint cellPoint(QDate date, const QString &time) const
    {
        // The position is mapped at the time of the call, so it follows scrolling and resizing.
        // Ask again after either instead of keeping an old point.
        QWidget *cell = desktop()->grid()->cellWidget({date, time});
        return cell->mapTo(root.get(), cell->rect().center());
    }

    // Declared before root because members are destroyed in reverse order: the widgets go first,
    // while the backend still exists.
    AgendaBackend b;
    std::unique_ptr<DesktopShellScope> root;
    DisponibilidadViewModel *model = nullptr;
    DisponibilidadView *view = nullptr;
};

// Mouse events go to the native window, not to a chosen widget, so Qt does its own hit testing and
// keeps a drag with the widget that was pressed. The handle exists once the screen has been shown.
QWindow *windowOf(Screen &s)
{
    return s.root->windowHandle();
}

void press(Screen &s, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(windowOf(s), button, {}, at);
}

void move(Screen &s, QPoint at)
{
    QTest::mouseMove(windowOf(s), at);
}

void release(Screen &s, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(windowOf(s), button, {}, at);
}

} // namespace

class TestDisponibilidadScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    // Walks one day from editing through closing to saving. Taps report whether they did anything,
    // so a false result is how a locked cell is recognised.
    void compactPageEditsTheSelectedDay()
    {
        Screen s(QSize(420, 860), false);
        QVERIFY(s.named(QStringLiteral("disponibilidad-compact")));
        QList<TapSurface *> cells;
        for (TapSurface *cell : s.root->findChildren<TapSurface *>(QStringLiteral("disponibilidad-slot")))
            if (cell->isVisible())
                cells << cell;
        // Hidden cells were filtered out above, so 12 is the number on screen. The first of them
        // is 08:00.
        QCOMPARE(cells.size(), 12);
        // 08:00 on Wednesday is editable and not offered: a tap offers it.
        QVERIFY(cells.first()->tap());
        s.settle();
        QVERIFY(s.model->isOffered(kToday, QStringLiteral("08:00")));
        // The series held at 16:00 never toggles.
        for (TapSurface *cell : s.root->findChildren<TapSurface *>(QStringLiteral("disponibilidad-slot")))
            if (cell->isVisible() && cell->property("start").toString() == QLatin1String("16:00"))
                QVERIFY(!cell->tap());
        // Closing the day shows the note instead of the cells.
        s.model->setEnabled(false);
        s.settle();
        QVERIFY(s.named(QStringLiteral("disponibilidad-off-note")));
        QVERIFY(!s.named(QStringLiteral("disponibilidad-slot")));
        QVERIFY_GEOMETRY(s.root.get());
        auto *save = qobject_cast<AppButton *>(s.named(QStringLiteral("disponibilidad-save")));
        QCOMPARE(save->params().label, QStringLiteral("Guardar disponibilidad"));
        // A closed day can still be saved, since closing it is itself a change.
        QVERIFY(save->hasAction());

        // While the PUT is held the button reads "Guardando…" and is disabled.
        s.b.server.faults().hold("/api/app/staff/daily-availability");
        QVERIFY(save->tap());
        QVERIFY(spinUntil([&] { return save->params().label == QStringLiteral("Guardando…"); }));
        // Having no action is what disables the button here, so a second tap cannot start another
        // save.
        QVERIFY(!save->hasAction());
        // The label changes on the tap; the PUT reaches the server a moment later.
        QVERIFY(spinUntil([&] { return s.b.server.heldCount() == 1; }));
        s.b.server.dropHeld(); // the client may retry the dropped PUT; either way the button comes back
        // Waits for the save's own key, whichever way the dropped request ends.
        QVERIFY(spinUntil([&] { return !s.model->busy(DisponibilidadViewModel::saveKey()); }));
        s.settle();
        QCOMPARE(save->params().label, QStringLiteral("Guardar disponibilidad"));
    }

    // The first cell pressed decides the value for the whole drag: starting on an offered hour
    // turns hours off, starting on a free one turns them on. A start on a held hour or with the
    // right button paints nothing.
    void gridDragPaintsWithTheFirstCellsValue()
    {
        Screen s(QSize(1400, 900), true);
        QVERIFY(s.desktop());
        QVERIFY(s.desktop()->isWide());
        const QString nine = QStringLiteral("09:00");
        // Monday 10:00 is held by Martín's series; 12:00 is free.
        const QString ten = QStringLiteral("12:00");
        // The right button does nothing.
        press(s, s.cellPoint(kMonday, QStringLiteral("08:00")), Qt::RightButton);
        release(s, s.cellPoint(kMonday, QStringLiteral("08:00")), Qt::RightButton);
        // The draft's edited flag is checked rather than one cell, so a change to any hour of that
        // day would be noticed.
        QVERIFY(!s.model->draftFor(kMonday)->edited);

        // A drag from Wednesday's held 16:00 paints nothing.
        press(s, s.cellPoint(kToday, QStringLiteral("16:00")));
        move(s, s.cellPoint(kToday, QStringLiteral("17:00")));
        move(s, s.cellPoint(kToday, QStringLiteral("18:00")));
        release(s, s.cellPoint(kToday, QStringLiteral("18:00")));
        QVERIFY(!s.model->draftFor(kToday)->edited);

        // Monday 09:00 is offered: the drag turns off what it crosses, wobbling
        // inside a cell sets it once, leaving the grid and coming back goes on,
        // and Tuesday's cell moves the selection.
        QVERIFY(s.model->isOffered(kMonday, nine));
        const QPoint start = s.cellPoint(kMonday, nine);
        press(s, start);
        // The press itself paints, before any movement.
        QVERIFY(!s.model->isOffered(kMonday, nine));
        move(s, start + QPoint(3, 2));
        move(s, start + QPoint(-3, -2));
        QVERIFY(!s.model->isOffered(kMonday, nine));
        // Jumps from 09:00 to 12:00 in a single move, and the hours between get no event of their
        // own. Monday 11:00 therefore stays offered, which the keyboard check further down relies
        // on.
        move(s, s.cellPoint(kMonday, ten));
        QVERIFY(!s.model->isOffered(kMonday, ten));
        // A corner of the window outside the grid. The drag has to survive this, because the
        // button is still down.
        move(s, QPoint(2, 2));
        QVERIFY(s.desktop()->grid()->dragging());
        const QDate tuesday = kMonday.addDays(1);
        // Looks for an hour whose change would show: it must be offered now, and neither reserved
        // nor blocked. The emptiness test keeps the first match, since the loop runs on to the
        // end.
        QString tuesdayFree;
        for (const QString &time : s.model->gridTimes())
            if (tuesdayFree.isEmpty() && s.model->isOffered(tuesday, time) && !s.model->slotAt(tuesday, time)->reservedBy()
                && !s.model->slotAt(tuesday, time)->blocked())
                tuesdayFree = time;
        QVERIFY(!tuesdayFree.isEmpty());
        move(s, s.cellPoint(tuesday, tuesdayFree));
        QVERIFY(!s.model->isOffered(tuesday, tuesdayFree));
        QCOMPARE(s.model->selectedDate(), tuesday);
        release(s, s.cellPoint(tuesday, tuesdayFree));
        QVERIFY(!s.desktop()->grid()->dragging());
        // After the release, moving paints nothing more.
        move(s, s.cellPoint(kMonday.addDays(1), QStringLiteral("15:00")));
        // This hour was offered before and must remain so, which shows that the release ended the
        // painting.
        QVERIFY(s.model->isOffered(kMonday.addDays(1), QStringLiteral("15:00")));

        // Sunday is closed: painting one hour on reopens it with that hour alone.
        const QDate sunday = kMonday.addDays(6);
        QVERIFY(!s.model->draftFor(sunday)->enabled);
        press(s, s.cellPoint(sunday, QStringLiteral("12:00")));
        release(s, s.cellPoint(sunday, QStringLiteral("12:00")));
        QVERIFY(s.model->draftFor(sunday)->enabled);
        // Reopening does not bring back the day's usual hours; a count above one would mean that
        // it did.
        QCOMPARE(s.model->draftFor(sunday)->freeCount(), 1);
        QCOMPARE(s.model->countLabel(sunday), QStringLiteral("1 libres"));

        // The cells are buttons for the keyboard too.
        QWidget *cell = s.desktop()->grid()->cellWidget({kMonday, QStringLiteral("11:00")});
        // The accessible name carries the state as well as the day and hour, so a screen reader
        // tells an offered hour from a reserved one.
        QCOMPARE(cell->accessibleName(), QStringLiteral("Lunes 11:00, disponible"));
        QCOMPARE(s.desktop()->grid()->cellWidget({kMonday, QStringLiteral("10:00")})->accessibleName(),
                 QStringLiteral("Lunes 10:00, reservado"));
        cell->setFocus();
        // Space toggles the focused cell through the same model as the mouse, with no drag
        // involved.
        QTest::keyClick(cell, Qt::Key_Space);
        QVERIFY(!s.model->isOffered(kMonday, QStringLiteral("11:00")));
        s.settle();
        QVERIFY_GEOMETRY(s.root.get());
    }

    // Sunday opened at 14:00 to repeat every week, saved: the agenda, which
    // tells days off by the weekly schedule, shows Sunday open.
    void sundayOpenedEveryWeekShowsOpenInTheAgenda()
    {
        const QDate sunday = kMonday.addDays(6);
        {
            Screen s(QSize(1440, 900), true);
            QVERIFY(s.desktop());
            QVERIFY(!s.model->draftFor(sunday)->enabled);
            press(s, s.cellPoint(sunday, QStringLiteral("14:00")));
            release(s, s.cellPoint(sunday, QStringLiteral("14:00")));
            s.settle();
            QCOMPARE(s.model->selectedDate(), sunday);
            // Clicks widgets by name and, when a click fails, gives the reason that the test then
            // prints.
            testing_support::PersonWalk walk(s.root.get());
            auto *repeat = qobject_cast<AppSwitch *>(s.named(QStringLiteral("disponibilidad-repeat")));
            QVERIFY(repeat);
            // Clicking a switch that is already on would turn the repetition off, so its value is
            // read first.
            if (!repeat->value())
                QVERIFY2(walk.click(QStringLiteral("disponibilidad-repeat")), qPrintable(walk.why()));
            s.settle();
            QVERIFY(s.model->draftFor(sunday)->repeatWeekly);
            // Counted before the click, so requests made earlier are not mistaken for this save.
            const qsizetype puts = s.b.server.requestsTo("/api/app/staff/daily-availability").size();
            QVERIFY2(walk.click(QStringLiteral("disponibilidad-save")), qPrintable(walk.why()));
            QVERIFY(spinUntil([&] {
                // An idle model alone could be seen before the request has left, and a new request
                // alone before its answer is in. Together they mean the save is over.
                return s.b.server.requestsTo("/api/app/staff/daily-availability").size() > puts && !s.model->anyBusy();
            }));
            s.settle();

            // Created after the Screen, hence destroyed before it. The agenda model is given the
            // address of the Screen's clock, which must outlive it.
            auto agendaRoot = std::make_unique<DesktopShellScope>();
            agendaRoot->setHasSidebar(true);
            auto *layout = new QVBoxLayout(agendaRoot.get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto *agendaModel = new AgendaViewModel(&s.b.time);
            layout->addWidget(new AgendaView(agendaModel, agendaRoot.get()));
            testing_support::showScreen(agendaRoot.get(), QSize(1440, 900));
            QVERIFY(spinUntil([&] { return agendaModel->loadedOnce() && !agendaModel->anyBusy(); }));
            QVERIFY(!agendaModel->isDayOff(sunday));
            // The 22nd, a week after the day that was edited. A change to the 15th alone would
            // pass the previous check but not this one.
            QVERIFY(!agendaModel->isDayOff(sunday.addDays(7)));
            QVERIFY(!testing_support::saveScreen(agendaRoot.get(), QStringLiteral("agenda-sunday-open")).isEmpty());
        }
    }

    // Rebuilding the cards during a drag would replace widgets the user may be looking at or have
    // focused, so both identity and content are checked.
    void sideCardsFollowTheDragWithoutBeingMadeAgain()
    {
        Screen s(QSize(1400, 900), true);
        QVERIFY(s.desktop());
        // A QPointer turns null when its widget is deleted. Testing the four again after the drag
        // shows they were updated in place.
        const QPointer<QWidget> quickCard = s.named(QStringLiteral("disponibilidad-quick-card"));
        const QPointer<QWidget> repeat = s.named(QStringLiteral("disponibilidad-repeat"));
        const QPointer<AppButton> manana =
            qobject_cast<AppButton *>(s.named(QStringLiteral("disponibilidad-quick-manana")));
        const QPointer<AppButton> save = qobject_cast<AppButton *>(s.named(QStringLiteral("disponibilidad-save")));
        QVERIFY(quickCard && repeat && manana && save);
        // Searches inside the quick card alone, so the same words elsewhere on the page do not
        // count.
        const auto showsText = [&](const QString &text) {
            for (TextLine *line : quickCard->findChildren<TextLine *>())
                if (line->isVisible() && line->text() == text)
                    return true;
            return false;
        };
        // The selection starts on today, before any cell is touched.
        QVERIFY(showsText(QStringLiteral("Marcar rápido · miércoles 11")));

        // A drag from Monday's 09:00 into Tuesday: the cards show Tuesday and
        // its marks, the same cards as before.
        const QDate tuesday = kMonday.addDays(1);
        // Restricted to 09:00 up to but not including 13:00, so that turning the hour off breaks
        // the morning mark. Comparing strings works as comparing times because the hours are
        // zero-padded.
        QString tuesdayFree;
        for (const QString &time : s.model->gridTimes())
            if (tuesdayFree.isEmpty() && time >= QLatin1String("09:00") && time < QLatin1String("13:00")
                && s.model->isOffered(tuesday, time) && !s.model->slotAt(tuesday, time)->reservedBy()
                && !s.model->slotAt(tuesday, time)->blocked())
                tuesdayFree = time;
        QVERIFY(!tuesdayFree.isEmpty());
        press(s, s.cellPoint(kMonday, QStringLiteral("09:00")));
        move(s, s.cellPoint(tuesday, tuesdayFree));
        release(s, s.cellPoint(tuesday, tuesdayFree));
        s.settle();
        QCOMPARE(s.model->selectedDate(), tuesday);
        QVERIFY(quickCard && repeat && manana && save);
        // Also rules out a second card shown beside the old one and found first.
        QCOMPARE(s.named(QStringLiteral("disponibilidad-quick-card")), quickCard.data());
        QVERIFY(showsText(QStringLiteral("Marcar rápido · martes 10")));
        // A morning hour is off now: "Mañanas" is not shown selected, and a tap marks the morning.
        QVERIFY(!s.model->quickMarkSelected(models::AvailabilityBlock::manana()));
        // Expects a present value of false, not an empty optional: the button has to announce
        // itself as checkable and unchecked.
        QCOMPARE(manana->accessibleChecked(), std::optional<bool>(false));
        QCOMPARE(manana->params().label, QStringLiteral("Mañanas"));
        QVERIFY(manana->tap());
        s.settle();
        QVERIFY(s.model->quickMarkSelected(models::AvailabilityBlock::manana()));
        // Selection is expressed in three places that have to agree: the tick in the label, the
        // accessible state and the button variant.
        QCOMPARE(manana->params().label, QStringLiteral("✓ Mañanas"));
        QCOMPARE(manana->accessibleChecked(), std::optional<bool>(true));
        QCOMPARE(manana->params().variant, AppButtonVariant::primary);
        // Narrowing below 1000 moves the cards under the grid with the summary bar on top.
        s.root->resize(900, 900);
        s.settle();
        // The same page object changes layout on resize, without being built again.
        QVERIFY(!s.desktop()->isWide());
        QVERIFY(s.named(QStringLiteral("disponibilidad-summary-bar")));
        QVERIFY(s.named(QStringLiteral("disponibilidad-quick-card")));
        QVERIFY_GEOMETRY(s.root.get());
    }

    // Compares pixels, because a legend whose sample colour drifted from the theme would still
    // have the right widgets and texts.
    void legendsDrawTheCellsTheyName()
    {
        const AppPalette &palette = AppPalette::current();
        const struct {
            QSize size;
            bool sidebar;
            // Offered hours use a different colour in each layout, while the other two samples are
            // the same in both.
            QColor offered;
        } layouts[] = {{QSize(420, 860), false, palette.primary}, {QSize(1400, 900), true, palette.primarySoft}};
        for (const auto &layout : layouts) {
            Screen s(layout.size, layout.sidebar);
            QWidget *legend = s.named(QStringLiteral("disponibilidad-legend"));
            QVERIFY(legend);
            for (const char *name : {"disponibilidad-legend-offered", "disponibilidad-legend-not-offered",
                                     "disponibilidad-legend-reserved"}) {
                QWidget *entry = legend->findChild<QWidget *>(QString::fromLatin1(name));
                QVERIFY2(entry && entry->isVisible(), name);
            }
            QWidget *offered = legend->findChild<QWidget *>(QStringLiteral("disponibilidad-legend-offered"));
            QCOMPARE(offered->accessibleName(), QStringLiteral("Disponible"));
            // The middle of each entry's sample, 8 from its left edge.
            const auto sampleOf = [&](const char *name) {
                const QImage image = legend->findChild<QWidget *>(QString::fromLatin1(name))->grab().toImage();
                // The grabbed image is measured in device pixels. At a ratio of 2 the column is 8
                // * 2 = 16, while the height is already in device pixels and is just halved.
                return image.pixelColor(int(8 * image.devicePixelRatio()), image.height() / 2).rgb();
            };
            QCOMPARE(sampleOf("disponibilidad-legend-offered"), layout.offered.rgb());
            QCOMPARE(sampleOf("disponibilidad-legend-not-offered"), palette.surface.rgb());
            QCOMPARE(sampleOf("disponibilidad-legend-reserved"), palette.surfaceMuted.rgb());
        }
    }

    // The back button appears with its text, and the leading slot of the top bar is not shown
    // beside it.
    void compactBackShowsItsLabel()
    {
        Screen s(QSize(420, 860), false);
        auto *back = qobject_cast<AppButton *>(s.named(QStringLiteral("app-top-bar-back")));
        QVERIFY(back);
        QCOMPARE(back->params().label, QStringLiteral("Volver"));
        QVERIFY(back->hasAction());
        QVERIFY(!s.named(QStringLiteral("app-top-bar-leading")));
    }

    // With the grid scrolled sideways, a cell's place in the window differs from its place in the
    // grid. Pressing there must still reach the cell that is drawn under the pointer.
    void narrowGridScrollsAndStillHitsTheRightCell()
    {
        Screen s(QSize(700, 800), true);
        QVERIFY(s.desktop());
        QVERIFY(!s.desktop()->isWide());
        QVERIFY(s.named(QStringLiteral("disponibilidad-summary-bar")));
        QScrollArea *scroll = s.desktop()->gridScroll();
        // Guards the setup: if the whole grid fitted, there would be nothing to scroll and the
        // test would prove nothing.
        QVERIFY(scroll->viewport()->width() < DisponibilidadDesktop::kGridMinWidth);
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        s.settle();
        QVERIFY(scroll->horizontalScrollBar()->value() > 0);
        const QDate saturday = kMonday.addDays(5);
        const QString eleven = QStringLiteral("11:00");
        // Saturday has to be open with offered hours, so that the press turns 11:00 off instead of
        // reopening the day.
        QVERIFY(s.model->isOffered(saturday, QStringLiteral("09:00")));
        press(s, s.cellPoint(saturday, eleven));
        release(s, s.cellPoint(saturday, eleven));
        QVERIFY(!s.model->isOffered(saturday, eleven));
        // The hour above is untouched, so the hit was right by row; the selected date below
        // confirms the column.
        QVERIFY(s.model->isOffered(saturday, QStringLiteral("10:00")));
        QCOMPARE(s.model->selectedDate(), saturday);
    }

    void copyDialogAnswersTheTickedDatesInWeekOrder()
    {
        // Monday the 9th, Tuesday the 10th and Thursday the 12th, in week order as the choices
        // expect to show them.
        const QList<QDate> dates{kMonday, kMonday.addDays(1), kMonday.addDays(3)};
        CopyDayDialog dialog(QStringLiteral("miércoles 11"), dates);
        QVERIFY(!dialog.copyButton()->hasAction());
        // Ticked backwards on purpose, Thursday and then Monday. The answer must be the 9th
        // followed by the 12th, not the order of the ticks.
        dialog.choices()->toggle(dates.at(2));
        dialog.choices()->toggle(dates.at(0));
        QVERIFY(dialog.copyButton()->hasAction());
        QCOMPARE(dialog.choices()->chosenInOrder(), (QList<QDate>{dates.at(0), dates.at(2)}));
        // Unticking everything takes the action away again, so an empty copy cannot be confirmed.
        dialog.choices()->toggle(dates.at(0));
        dialog.choices()->toggle(dates.at(2));
        QVERIFY(!dialog.copyButton()->hasAction());

        core::SheetRequest request;
        request.data = QVariant::fromValue(dates);
        // Filled in by the sheet's callback through a reference. It is declared before the sheet
        // so that it outlives it, and it stays empty until an answer is given.
        std::optional<core::SheetResponse> answer;
        CopyDaySheet sheet(request, [&](const core::SheetResponse &response) { answer = response; });
        QVERIFY(!sheet.copyButton()->tap());
        sheet.choices()->toggle(dates.at(1));
        QVERIFY(sheet.copyButton()->tap());
        QVERIFY(answer && answer->confirmed);
        // The response carries the chosen dates as a QList<QDate> inside a QVariant, the same type
        // the request used to pass the candidates in.
        QCOMPARE(answer->data.value<QList<QDate>>(), QList<QDate>{dates.at(1)});
    }

    // The page at every size every screen is tried at, in both themes; the
    // sidebar from 840 on, as in the shell.
    void everySize_data() { testing_support::addScreenRows(); }

    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the screen, so the theme is in place when the widgets are built and is
        // still there when they are destroyed.
        testing_support::ScreenTheme theme(dark);
        Screen s(size, size.width() >= 840);
        QVERIFY_GEOMETRY(s.root.get());
        QVERIFY(!testing_support::saveScreen(s.root.get(), testing_support::screenName(QStringLiteral("disponibilidad"), size, dark))
                     .isEmpty());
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
        testing_support::ScreenTheme theme(dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // One row per layout worth seeing: compact, the cards beside the grid, the cards under it,
        // and a grid too narrow to fit without scrolling.
        const struct {
            QSize size;
            bool sidebar;
            const char *name;
        } shots[] = {{QSize(420, 1000), false, "disponibilidad-compact"},
                     {QSize(1400, 1000), true, "disponibilidad-desktop-wide"},
                     {QSize(1000, 1000), true, "disponibilidad-desktop-narrow"},
                     {QSize(720, 1000), true, "disponibilidad-desktop-scroll"}};
        for (const auto &shot : shots) {
            // A new page and backend for each picture, so no selection or edit carries over from
            // the one before.
            Screen s(shot.size, shot.sidebar);
            QVERIFY_GEOMETRY(s.root.get());
            QVERIFY(!testing_support::saveScreen(s.root.get(), QString::fromLatin1(shot.name) + scheme).isEmpty());
        }
        CopyDayDialog dialog(QStringLiteral("miércoles 11"), {kMonday, kMonday.addDays(1), kMonday.addDays(3)});
        dialog.choices()->toggle(kMonday);
        // Shown at its own preferred size, as no page around it decides one.
        testing_support::showScreen(&dialog, dialog.sizeHint());
        QVERIFY(!testing_support::saveScreen(&dialog, "copy-day-dialog" + scheme).isEmpty());
        core::SheetRequest request;
        request.data = QVariant::fromValue(QList<QDate>{kMonday, kMonday.addDays(1), kMonday.addDays(3)});
        // The answer is ignored, because the sheet is drawn here and never confirmed.
        CopyDaySheet sheet(request, [](const core::SheetResponse &) {});
        sheet.choices()->toggle(kMonday.addDays(1));
        // The width is fixed to that of a compact screen and the height is left to the content.
        testing_support::showScreen(&sheet, QSize(420, sheet.sizeHint().height()));
        QVERIFY(!testing_support::saveScreen(&sheet, "copy-day-sheet" + scheme).isEmpty());
    }
};

QTEST_MAIN(TestDisponibilidadScreens)
#include "test_disponibilidad_screens.moc"
