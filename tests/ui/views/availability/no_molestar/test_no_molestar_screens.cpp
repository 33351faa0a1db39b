/*
 * Exercises the do-not-disturb settings page and its day editor in compact and desktop form.
 * Screen puts the page in a shell inside the rig's window, after loading the preferences and
 * opening a draft. Taps and view model calls change that draft, and the tests compare it with the
 * saved preferences and with what the visible widgets show. Failures and held answers are set on
 * the test server before the action that sends the request, so tests about the first load delay
 * building the page. The remaining tests check geometry and save pictures in both themes.
 */
#include "dev_reply.h"
#include "support/dnd_rig.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/views/availability/no_molestar/dnd_mode_choice.h"
#include "ui/views/availability/no_molestar/no_molestar_compact.h"
#include "ui/views/availability/no_molestar/no_molestar_desktop_layout.h"
#include "ui/views/availability/no_molestar/no_molestar_view.h"
#include "ui/views/availability/no_molestar/no_molestar_view_model.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_dialog.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view_model.h"
#include "ui/widgets/availability/dnd_day_timeline.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QTest>
#include <QVBoxLayout>

using testing_support::DndRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// The save request goes here, while kProfilePath is read as the page loads; failing one or the
// other separates save errors from load errors.
const QByteArray kPath = "/api/app/notification-preferences";
const QByteArray kProfilePath = "/api/app/staff/me";

// The rig's window holding a shell scope (with or without its sidebar) that
// holds the page, under the overlay host so dialogs open over it.
struct Screen {
    // With later, the constructor stops before building the page, so a test can first arrange
    // server answers or put a different page into layout.
    enum class Start { now, later };

    // The preferences are loaded and the draft begun before the page exists, because the page
    // works on that draft. The shell is added to the window after the overlay host and would be
    // stacked above it, so the host is raised again; otherwise dialogs would open behind the page.
    Screen(QSize size, bool sidebar, Start start = Start::now) : b(size)
    {
        runSync(b.preferences->load());
        b.preferences->beginDraft();
        root = new DesktopShellScope(b.window.get());
        root->setHasSidebar(sidebar);
        root->setGeometry(QRect(QPoint(0, 0), size));
        layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
        b.host->raise();
        if (start == Start::now)
            open();
    }

    // Requests made by the page while it loads meet whatever faults were set before this call. It
    // returns after settle(), so it cannot be used while a request of that load is being held.
    void open()
    {
        view = new NoMolestarView;
        layout->addWidget(view);
        testing_support::showScreen(b.window.get(), b.window->size());
        settle();
    }

    // Waits for the view model to go idle, then runs a few rounds of events so that posted updates
    // and layout changes reach the widgets. It needs view to be set: while that is null the
    // condition stays false. The result of the wait is not checked here, so the caller's own
    // checks have to notice a page that is still busy.
    void settle()
    {
        spinUntil([&] { return view && !view->viewModel()->isBusy(); });
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }

    // Returns the first visible widget with this name and type, or null. Hidden matches are passed
    // over, since a widget can exist without being on screen.
    template <class T = QWidget>
    T *named(const QString &name) const
    {
        for (T *widget : b.window->findChildren<T *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // A missing line yields a marker text instead of a null access, so the comparison in the test
    // fails with a readable message.
    QString text(const QString &name) const
    {
        auto *line = named<TextLine>(name);
        return line ? line->text() : QStringLiteral("<missing>");
    }

    // The checks return from this helper alone: a failure marks the test as failed, but the caller
    // goes on with its next line. TapSurface::tap() must report true, so tapping a surface that
    // refuses the tap counts as a failure too.
    void tap(const QString &name)
    {
        auto *surface = named<TapSurface>(name);
        QVERIFY2(surface, qPrintable(name));
        QVERIFY2(surface->tap(), qPrintable(name));
        settle();
    }

    // Holds the window, and the pointers below are borrowed from its widget tree: root is a child
    // of the window, and layout and view hang from root. With Start::later, view stays null until
    // open() runs or a test assigns it.
    DndRig b;
    DesktopShellScope *root = nullptr;
    QVBoxLayout *layout = nullptr;
    NoMolestarView *view = nullptr;
};

} // namespace

class TestNoMolestarScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void theCompactScreenOpensOnThursday()
    {
        Screen s(QSize(420, 900), false);
        QVERIFY(s.named(QStringLiteral("no-molestar-compact")));
        QCOMPARE(s.text(QStringLiteral("dnd-day-header")), QStringLiteral("Así queda tu jueves"));
        QCOMPARE(s.text(QStringLiteral("dnd-day-summary")),
                 QStringLiteral("Recibes avisos de 09:00 a 13:00 y de 15:00 a 19:00."));
        // A text dump of the draft, compared again after two days have been tapped: looking at a
        // day must not change the settings.
        const QByteArray before = core::dumpJson(s.b.preferences->workingCopy().toJson());
        s.tap(QStringLiteral("dnd-day-1"));
        QCOMPARE(s.text(QStringLiteral("dnd-day-header")), QStringLiteral("Así queda tu lunes"));
        s.tap(QStringLiteral("dnd-day-7"));
        QCOMPARE(s.text(QStringLiteral("dnd-day-summary")), QStringLiteral("Todo el día en silencio."));
        // Sunday is silent all day, so the timeline has no range to draw.
        QVERIFY(s.named<DndDayTimeline>(QStringLiteral("dnd-day-timeline"))->ranges().isEmpty());
        QCOMPARE(core::dumpJson(s.b.preferences->workingCopy().toJson()), before);

        // The switch edits the draft; the week card follows the mode.
        s.tap(QStringLiteral("dnd-enabled"));
        // The draft has changed while the stored preferences are still on; nothing has been saved
        // yet.
        QVERIFY(!s.b.preferences->workingCopy().dndEnabled());
        QVERIFY(s.b.preferences->preferences().dndEnabled());
        s.tap(QStringLiteral("dnd-working-hours"));
        QCOMPARE(s.b.preferences->workingCopy().dndMode(), DndMode::workingHours);
        // Searched by its text among the visible lines, so the check does not depend on where the
        // card places it.
        bool updatesLine = false;
        for (TextLine *line : s.b.window->findChildren<TextLine *>())
            updatesLine |= line->isVisible() &&
                           line->text() == QStringLiteral("Se actualiza solo cuando cambias tu agenda o bloqueas un día.");
        QVERIFY(updatesLine);
    }

    void withoutAProfessionalWorkingHoursCannotBeChosen_data()
    {
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("compact") << false;
        QTest::newRow("desktop") << true;
    }

    void withoutAProfessionalWorkingHoursCannotBeChosen()
    {
        QFETCH(bool, sidebar);
        Screen s(sidebar ? QSize(1280, 900) : QSize(420, 900), sidebar, Screen::Start::later);
        // Must come before open(), because the profile is requested as the page loads.
        s.b.server.faults().answerNext(kProfilePath, DevReply::error(500, QStringLiteral("caído")));
        s.open();
        QVERIFY(!s.view->viewModel()->hasProfessional());
        auto *working = s.named<DndModeChoice>(QStringLiteral("dnd-working-hours"));
        QVERIFY(working);
        // The choice stays visible but is inert in three ways: it offers no action, it is drawn at
        // the disabled opacity and it refuses a tap.
        QVERIFY(!working->hasAction());
        QCOMPARE(working->drawnOpacity(), DndModeChoice::kDisabledOpacity);
        QVERIFY(!working->tap());
        auto *custom = s.named<DndModeChoice>(QStringLiteral("dnd-custom"));
        QVERIFY(custom->hasAction());
        QCOMPARE(custom->drawnOpacity(), 1.0);
        // With working hours out of reach, the custom schedule is the selected mode and remains
        // usable.
        QVERIFY(custom->isSelected());
    }

    void theDesktopEditButtonOpensMondaysDialog()
    {
        Screen s(QSize(1280, 900), true);
        QVERIFY(s.named(QStringLiteral("no-molestar-desktop")));
        // Friday is selected first to show that the edit button ignores the selection: the dialog
        // must still open on day 1, Monday.
        s.view->viewModel()->selectWeekday(5);
        s.tap(QStringLiteral("dnd-edit-schedule"));
        QVERIFY(spinUntil([&] { return s.b.shown(QStringLiteral("no-molestar-dia-dialog")) != nullptr; }));
        auto *dialog = qobject_cast<NoMolestarDiaDialog *>(s.b.shown(QStringLiteral("no-molestar-dia-dialog")));
        QCOMPARE(dialog->viewModel()->weekday(), 1);
        QCOMPARE(dialog->viewModel()->dayLabel(), QStringLiteral("Lunes"));
        // A day without hours, applied: the week card shows it at once.
        dialog->viewModel()->setSilent(true);
        auto *done = dialog->findChild<AppButton *>(QStringLiteral("dnd-day-done"));
        QVERIFY(done->tap());
        QVERIFY(spinUntil([&] { return s.b.shown(QStringLiteral("no-molestar-dia-dialog")) == nullptr; }));
        s.settle();
        // The dialog wrote to the draft, and the page behind it follows without a reload or a
        // save.
        QCOMPARE(s.text(QStringLiteral("dnd-week-headline")), QStringLiteral("Lunes en silencio"));

        // Each day row opens its own day.
        s.tap(QStringLiteral("dnd-day-row-3"));
        QVERIFY(spinUntil([&] { return s.b.shown(QStringLiteral("no-molestar-dia-dialog")) != nullptr; }));
        // The first dialog has closed by now, so the pointer is taken anew before it is used
        // again.
        dialog = qobject_cast<NoMolestarDiaDialog *>(s.b.shown(QStringLiteral("no-molestar-dia-dialog")));
        QCOMPARE(dialog->viewModel()->dayLabel(), QStringLiteral("Miércoles"));
        QCOMPARE(s.named(QStringLiteral("dnd-day-row-3"))->property("hoverTooltip").toString(),
                 QStringLiteral("Editar miércoles"));
        dialog->findChild<AppButton *>(QStringLiteral("dnd-day-cancel"))->tap();
        QVERIFY(spinUntil([&] { return s.b.shown(QStringLiteral("no-molestar-dia-dialog")) == nullptr; }));
    }

    // Working hours whose profile could not be read: the choice that follows
    // them cannot be taken, and the page says why under it, with a retry that
    // reads them again; the custom schedule and the save stand.
    void unreadWorkingHoursSayItUnderTheirChoice()
    {
        // Runs the four pairs of theme and layout, each with a new Screen, so a retry in one pass
        // cannot help the next.
        for (const bool dark : {false, true}) {
            AppPalette::setCurrent(dark ? AppPalette::dark() : AppPalette::light());
            for (const bool desktop : {false, true}) {
                Screen s(desktop ? QSize(1280, 900) : QSize(420, 1400), desktop, Screen::Start::later);
                // The failure meets the load made by open(). The retry further down gets the
                // server's normal answer, and that is how hasProfessional() becomes true at the
                // end.
                s.b.server.faults().answerNext(kProfilePath, DevReply::error(500, QStringLiteral("caído")));
                s.open();
                QVERIFY(s.named(QStringLiteral("dnd-working-hours-unread")));
                QCOMPARE(s.text(QStringLiteral("dnd-working-hours-unread-message")),
                         QStringLiteral("No se pudo cargar tu horario de atención."));
                // The unread profile blocks one mode, not the page: the draft can still be saved.
                QVERIFY(s.named<AppButton>(QStringLiteral("dnd-save"))->hasAction());
                QVERIFY_GEOMETRY(s.b.window.get());
                QVERIFY(!testing_support::saveScreen(s.b.window.get(),
                                                     QStringLiteral("no-molestar-hours-unread-%1%2")
                                                         .arg(desktop ? "desktop" : "compact", dark ? "-dark" : "-light"))
                             .isEmpty());
                s.tap(QStringLiteral("dnd-working-hours-unread-retry"));
                QVERIFY(spinUntil([&] { return !s.named(QStringLiteral("dnd-working-hours-unread")); }));
                QVERIFY(s.view->viewModel()->hasProfessional());
            }
        }
        // The palette is shared by the whole program, so it is put back for the tests that follow.
        AppPalette::setCurrent(AppPalette::light());
    }

    void theSaveButtonWaitsForTheFirstLoad()
    {
        Screen s(QSize(420, 900), false, Screen::Start::later);
        // The profile request is left unanswered, which keeps the page in its first load for as
        // long as the test needs.
        s.b.server.faults().hold(kProfilePath);
        // Built by hand instead of through open(), whose settle() would wait for a load that
        // cannot end while the answer is held.
        s.view = new NoMolestarView;
        s.layout->addWidget(s.view);
        testing_support::showScreen(s.b.window.get(), s.b.window->size());
        QVERIFY(spinUntil([&] { return s.b.server.heldCount() == 1; }));
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        auto *save = s.named<AppButton>(QStringLiteral("dnd-save"));
        // The busy label covers the first load as well as a save, and the button has no action
        // meanwhile.
        QCOMPARE(save->params().label, QStringLiteral("Guardando..."));
        QVERIFY(!save->hasAction());
        // Even a failed answer ends the load. The button must then return to its normal label and
        // accept taps, so a profile error does not lock the page.
        s.b.server.answerHeld(DevReply::error(500, QStringLiteral("caído")));
        s.settle();
        QCOMPARE(save->params().label, QStringLiteral("Guardar"));
        QVERIFY(save->hasAction());
    }

    void aFailedSaveIsShownAboveTheCompactSaveBar()
    {
        Screen s(QSize(420, 900), false);
        QVERIFY(!s.named(QStringLiteral("dnd-save-error")));
        // Set after the page has loaded, so the next request on this path is the save.
        s.b.server.faults().answerNext(kPath, DevReply::error(500, QStringLiteral("caído")));
        s.tap(QStringLiteral("dnd-save"));
        QVERIFY(spinUntil([&] { return s.named(QStringLiteral("dnd-save-error")) != nullptr; }));
        QCOMPARE(s.text(QStringLiteral("dnd-save-error")), QStringLiteral("No se pudo guardar. Intentá de nuevo."));
        auto *error = s.named(QStringLiteral("dnd-save-error"));
        auto *save = s.named(QStringLiteral("dnd-save"));
        // Both points are mapped to the window because the widgets may have different parents. The
        // lower edge of the error must not pass the upper edge of the button: an error at y 700
        // and 20 high ends at 720, so the button may start at 720 or below.
        QVERIFY(error->mapTo(s.b.window.get(), QPoint(0, error->height())).y() <= save->mapTo(s.b.window.get(), QPoint()).y());
    }

    void theCompactDayEditorWritesTheDraft()
    {
        DndRig b(QSize(420, 900));
        runSync(b.preferences->load());
        b.preferences->beginDraft();
        // Chosen before the view is built, since the view opens on the weekday set here; 6 is
        // Saturday.
        b.preferences->setEditingWeekday(6);
        NoMolestarDiaView view;
        testing_support::showScreen(&view, QSize(420, 900));
        auto *done = view.findChild<AppButton *>(QStringLiteral("dnd-day-done"));
        QVERIFY(done->hasAction()); // a silent day is valid
        // Saturday starts out silent, so this tap turns silence off and brings up the time fields.
        view.findChild<TapSurface *>(QStringLiteral("dnd-day-silent"))->tap();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        QVERIFY(view.findChild<QWidget *>(QStringLiteral("dnd-day-opens")));
        view.viewModel()->setClosesAt(8 * 60);
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        // Closing at 08:00 does not make a valid day, so the done button loses its action until
        // the time is corrected to 12:00 below.
        QVERIFY(!done->hasAction());
        view.viewModel()->setClosesAt(12 * 60);
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        QVERIFY(done->tap());
        // The list starts with Monday at index 0 while weekdays count from 1, so weekday 6 is
        // found at index 5.
        const models::WeekDaySchedule saturday = b.preferences->workingCopy().customSchedule().at(5);
        QVERIFY(saturday.enabled());
        QCOMPARE(saturday.ranges().first().end, QStringLiteral("12:00"));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // A day that is not silent all day shows "Desde" and "Hasta": on the
    // desktop the day's dialog grows to hold them instead of scrolling them in
    // a slit; on a compact window the page shows them under the switch
    // (pictures: no-molestar-dia-times-<desktop|compact>-<theme>).
    void aDayWithTimesShowsThemWhole_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        // Gives four rows, named from the format string, such as "desktop, dark".
        for (const bool desktop : {true, false})
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", desktop ? "desktop" : "compact", dark ? "dark" : "light") << desktop << dark;
    }

    void aDayWithTimesShowsThemWhole()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        // On the desktop the settings page is needed because the day opens as a dialog over it. In
        // the compact case the day editor itself is placed in the shell, so the settings page is
        // never built.
        Screen s(desktop ? QSize(1280, 800) : QSize(420, 900), desktop, desktop ? Screen::Start::now : Screen::Start::later);
        NoMolestarDiaViewModel *day = nullptr;
        if (desktop) {
            // Editing lasts as long as the dialog is open, so it is started and not awaited.
            const auto editing = testing_support::start(s.view->viewModel()->editDay(2));
            Q_UNUSED(editing);
            QVERIFY(spinUntil([&] { return s.b.window->findChild<NoMolestarDiaDialog *>() != nullptr; }));
            day = s.b.window->findChild<NoMolestarDiaDialog *>()->viewModel();
        } else {
            s.b.preferences->setEditingWeekday(2);
            auto *page = new NoMolestarDiaView;
            s.layout->addWidget(page);
            testing_support::showScreen(s.b.window.get(), s.b.window->size());
            day = page->viewModel();
        }
        // The tap flips the switch, so it is made only when the day is silent; otherwise it would
        // hide the times. It goes to the surface directly because s.tap() would settle on view,
        // which is null in the compact case.
        if (day->silent()) {
            auto *silent = s.named<TapSurface>(QStringLiteral("dnd-day-silent"));
            QVERIFY(silent);
            QVERIFY(silent->tap());
        }
        QVERIFY(spinUntil([&] { return s.named(QStringLiteral("dnd-day-opens")) != nullptr; }));
        // Whole once the times have opened: nothing of either field is cut
        // by the dialog or page around it.
        const auto whole = [&](const char *name) {
            // The visible region leaves out what surrounding widgets cut off. A field 48 high with
            // its lower 10 hidden has a visible box 38 high, which differs from rect(), so the
            // check fails.
            QWidget *field = s.named(QString::fromLatin1(name));
            return field && field->visibleRegion().boundingRect() == field->rect();
        };
        for (const char *name : {"dnd-day-opens", "dnd-day-closes"})
            QVERIFY2(spinUntil([&] { return whole(name); }), name);
        QVERIFY_GEOMETRY(s.b.window.get());
        QVERIFY(!testing_support::saveScreen(s.b.window.get(), QStringLiteral("no-molestar-dia-times-%1-%2")
                                                                  .arg(desktop ? QStringLiteral("desktop") : QStringLiteral("compact"),
                                                                       theme.name()))
                     .isEmpty());
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const struct {
            QSize size;
            bool sidebar;
            bool workingHours;
            const char *name;
        } shots[] = {{QSize(420, 1900), false, false, "no-molestar-compact-custom"},
                     {QSize(420, 1900), false, true, "no-molestar-compact-working-hours"},
                     {QSize(1400, 900), true, false, "no-molestar-desktop-custom"},
                     {QSize(1400, 900), true, true, "no-molestar-desktop-working-hours"},
                     {QSize(900, 1300), true, false, "no-molestar-desktop-narrow"}};
        for (const auto &shot : shots) {
            Screen s(shot.size, shot.sidebar);
            // The shots with this flag off keep the mode the draft came with.
            if (shot.workingHours)
                s.view->viewModel()->setMode(DndMode::workingHours);
            // Needed after setMode(): the settle() in the constructor ran before the mode changed,
            // and the picture must show the new state.
            s.settle();
            QVERIFY_GEOMETRY(s.b.window.get());
            QVERIFY(!testing_support::saveScreen(s.b.window.get(), QString::fromLatin1(shot.name) + scheme).isEmpty());
        }
        for (const bool desktop : {false, true}) {
            Screen s(desktop ? QSize(1280, 800) : QSize(420, 900), desktop, Screen::Start::later);
            s.b.preferences->setEditingWeekday(2);
            auto *day = new NoMolestarDiaView;
            s.layout->addWidget(day);
            testing_support::showScreen(s.b.window.get(), s.b.window->size());
            // The break is switched on so that the picture and the geometry check cover its fields
            // too.
            day->viewModel()->setBreak(true);
            // Plain event rounds stand in for settle(), which needs the settings page, and this
            // Screen does not have one.
            for (int i = 0; i < 6; ++i)
                QCoreApplication::processEvents();
            QVERIFY_GEOMETRY(s.b.window.get());
            QVERIFY(!testing_support::saveScreen(s.b.window.get(),
                                                 QStringLiteral("no-molestar-dia-%1").arg(desktop ? "desktop" : "compact") + scheme)
                         .isEmpty());
        }
        {
            DndRig b;
            runSync(b.preferences->load());
            b.preferences->setEditingWeekday(1);
            NoMolestarDiaDialog dialog;
            // Shown on its own without the page. The width is fixed by the dialog and the height
            // is what its contents ask for.
            testing_support::showScreen(&dialog, QSize(NoMolestarDiaDialog::kWidth, dialog.sizeHint().height()));
            QVERIFY(!testing_support::saveScreen(&dialog, "no-molestar-dia-dialog" + scheme).isEmpty());
        }
    }
};

QTEST_MAIN(TestNoMolestarScreens)
#include "test_no_molestar_screens.moc"
