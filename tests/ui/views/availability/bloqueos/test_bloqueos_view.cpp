/*
 * Exercises the editor that blocks out days in a professional's calendar, first through its view
 * model alone and then through the whole page. Each scenario builds its own AgendaBackend, which
 * holds the test server, its store, a virtual clock and the navigation, so nothing carries over
 * between runs. Faults are set on a path before the action that will meet them. Tasks are either
 * run to their end with runSync or started and watched with spinUntil when something must happen
 * while they are pending. Results are read from three sides: the view model, the visible widgets,
 * and the requests and blocks the server recorded.
 */
#include "core/snackbar_service.h"
#include "dev_reply.h"
#include "services/agenda/professional_calendar.h"
#include "support/agenda_backend.h"
#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/views/availability/bloqueos/bloqueos_view.h"
#include "ui/views/availability/bloqueos/bloqueos_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <string_view>

using professional_calendar::formatShortDate;
using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

// Dates in the tests are offsets from this fixed day, so a session 40 days ahead falls on 20 April
// 2026 on every run.
const QDate kToday(2026, 3, 11);
const QByteArray kBlockPath = "/api/app/staff/block";
// Microseconds divided by 1000 give milliseconds, the unit of the reservation's UtcMs fields.
constexpr qint64 kNowMs = testing_support::agendaPinnedMicros / 1000;

// Counts requests that reached the server whatever became of them: one answered with a 500, held
// or dropped counts like one that succeeded. A test that fails a save once and then repeats it
// therefore expects 2.
int posts(AgendaBackend &b)
{
    return int(b.server.requestsTo(kBlockPath).size());
}

// A confirmed session on a quiet date, 40 days ahead at 10:00 in Montevideo.
void addLoneSession(AgendaBackend &b, QDate date)
{
    DevReservation reservation;
    reservation.professionalId = QString::fromLatin1(devdemo::professionalId);
    reservation.clientName = QStringLiteral("Lola Ahora");
    // The store keeps instants in UTC, so the wall time goes through ClinicTime first: 10:00 in
    // Montevideo, three hours behind UTC, is stored as 13:00 UTC.
    reservation.startUtcMs =
        ClinicTime::instantFromWall(core::CivilDateTime(date, 10, 0)).toQDateTimeUtc().toMSecsSinceEpoch();
    reservation.minutes = 50;
    reservation.status = 2;
    // 86,400,000 ms is one day, so the booking predates the pinned present.
    reservation.createdUtcMs = kNowMs - 86'400'000;
    b.server.store().addReservation(reservation);
}

// Matches the whole text of a label exactly and skips hidden ones, so a dialog that was built but
// is not on screen does not count.
bool showsLabel(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without the suffix, which then runs once per row.
class TestBloqueosView : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots, and a failure here stops them from running: the geometry checks
    // and screenshots further down depend on text being measured with the app's fonts.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    // Walks the range through its states: empty, complete, restarted, one day long. No page is
    // needed, since the view model holds the whole selection.
    void twoTapsPickTheRange()
    {
        AgendaBackend b;
        BloqueosViewModel vm;
        QCOMPARE(vm.rangeLabel(), QStringLiteral("Elegí las fechas"));
        const QDate fifth(2026, 3, 5), tenth(2026, 3, 10), twelfth(2026, 3, 12);
        // The later day is tapped first on purpose: 10 March and then 5 March must give 5 to 10
        // March, so the start is the earlier day and not the first tap.
        vm.selectDay(tenth);
        vm.selectDay(fifth);
        QCOMPARE(vm.range()->start, fifth);
        QCOMPARE(vm.range()->end, tenth);
        QCOMPARE(vm.rangeLabel(), formatShortDate(fifth) + QStringLiteral(" \u2013 ") + formatShortDate(tenth));
        // With a complete range, a third tap starts a new one instead of stretching the old: 12
        // March becomes the start, the end is empty and the label shows a single date.
        vm.selectDay(twelfth);
        QCOMPARE(vm.rangeStart(), std::optional<QDate>(twelfth));
        QVERIFY(!vm.rangeEnd());
        QCOMPARE(vm.rangeLabel(), formatShortDate(twelfth));
        // Tapping the start again closes the range on the same day, which is how a one-day block
        // gets an end.
        vm.selectDay(twelfth);
        QCOMPARE(vm.range()->end, twelfth);
        // Nine steps from March reach December 2026; the tenth has to carry into January of the
        // next year.
        for (int i = 0; i < 9; ++i)
            vm.nextMonth();
        QCOMPARE(vm.visibleMonth(), QDate(2026, 12, 1));
        vm.nextMonth();
        QCOMPARE(vm.visibleMonth(), QDate(2027, 1, 1));
    }

    // The view model reads the coming appointments for itself, apart from the agenda's shared
    // cache. The test fills that cache first and checks that its size survives both a failed and a
    // successful read.
    void countsOnlyItsOwnComingAppointments()
    {
        AgendaBackend b;
        const QDate lone = kToday.addDays(40);
        addLoneSession(b, lone);
        // The agenda's cache holds last week; the editor must not replace it.
        runSync(b.agenda->loadAgenda(QDateTime(kToday.addDays(-9), QTime(0, 0), Qt::UTC),
                                     QDateTime(kToday.addDays(-3), QTime(0, 0), Qt::UTC)));
        const qsizetype cached = b.agenda->appointments().size();
        // With an empty cache the later size comparison would prove little, so the test insists
        // that there is something to lose.
        QVERIFY(cached > 0);
        BloqueosViewModel vm;
        // The fault is limited to one answer: initialise() meets it, and retry() then gets the
        // real agenda.
        b.server.faults().answerNext("/api/app/staff/agenda", DevReply::error(500, QStringLiteral("caído")), 1);
        runSync(vm.initialise());
        QVERIFY(vm.loadFailed());
        QVERIFY(!vm.loaded());
        runSync(vm.retry());
        QVERIFY(!vm.loadFailed());
        QVERIFY(vm.loaded());
        QCOMPARE(b.agenda->appointments().size(), cached);
        // One tap is enough for a count; the range does not have to be closed first.
        vm.selectDay(lone);
        QCOMPARE(vm.appointmentsInRangeCount(), 1);
        // This second tap closes the range. Without it the next tap would be the end of a range
        // from day 40 to day 70, which still holds the session, and the count would be 1 instead
        // of 0.
        vm.selectDay(lone); // a one-day range
        vm.selectDay(kToday.addDays(70)); // a new range, beyond the 60 days read
        QCOMPARE(vm.appointmentsInRangeCount(), 0);
    }

    // Goes through the real page, because the outcome includes navigation: a failed save leaves
    // the editor open with its contents, and a successful one leads to the today view.
    void savesTheTrimmedBlockOnceAndStaysOpenOnFailure()
    {
        AgendaBackend b;
        b.show();
        testing_support::start(b.navigation->navigateTo(QStringLiteral("/bloqueos-view")));
        auto *view = qobject_cast<BloqueosView *>(b.navigation->currentPage());
        QVERIFY(view);
        BloqueosViewModel &vm = *view->viewModel();
        QVERIFY(spinUntil([&] { return vm.loaded(); }));
        vm.selectDay(QDate(2026, 4, 6));
        vm.selectDay(QDate(2026, 4, 7));
        // The scope is one segmented control; "Parcial" brings the two time fields.
        const auto shown = [view](const QString &name) -> QWidget * {
            // Looks through every widget of that name and returns the first visible one, so a
            // hidden widget with the same name cannot hide the one on screen. A null result means
            // that nothing visible has the name.
            for (QWidget *widget : view->findChildren<QWidget *>(name))
                if (widget->isVisible())
                    return widget;
            return nullptr;
        };
        QVERIFY(shown(QStringLiteral("bloqueos-scope")));
        auto *whole = qobject_cast<TapSurface *>(shown(QStringLiteral("bloqueos-full-day")));
        auto *partial = qobject_cast<TapSurface *>(shown(QStringLiteral("bloqueos-partial")));
        QVERIFY(whole && partial);
        QCOMPARE(whole->accessibleChecked(), std::optional<bool>(true));
        QCOMPARE(partial->accessibleChecked(), std::optional<bool>(false));
        QVERIFY(!shown(QStringLiteral("bloqueos-from")));
        QVERIFY(partial->tap());
        QVERIFY(!vm.fullDay());
        QVERIFY(spinUntil([&] { return shown(QStringLiteral("bloqueos-from")) && shown(QStringLiteral("bloqueos-to")); }));
        // Looked up again instead of reusing the earlier pointer, so the check reads the control
        // that is on screen after the scope changed.
        partial = qobject_cast<TapSurface *>(shown(QStringLiteral("bloqueos-partial")));
        QCOMPARE(partial->accessibleChecked(), std::optional<bool>(true));
        // An end equal to the start (780 and 780 minutes) is already an error, not an empty block.
        // The save must then return without sending a request.
        vm.setFromMinutes(13 * 60);
        vm.setToMinutes(13 * 60);
        QVERIFY(vm.timeError());
        runSync(vm.save());
        QCOMPARE(posts(b), 0);
        // 17 * 60 + 30 is 1050 minutes, which must reach the server as "17:30". The blanks around
        // the reason must be gone from the body, as checked below.
        vm.setToMinutes(17 * 60 + 30);
        vm.setReason(QStringLiteral("  Curso de formación  "));

        // A 500 keeps the editor, its range, scope and reason.
        b.server.faults().answerNext(kBlockPath, DevReply::error(500, QStringLiteral("caído")), 1);
        // Started and not run to its end: the save is still pending while its failure dialog is
        // up. The back() below closes the dialog, not the page, and only then is the task awaited;
        // runSync here would wait with nobody to close the dialog.
        auto failed = testing_support::start(vm.save());
        QVERIFY(spinUntil([&] { return showsLabel(b.window.get(), QStringLiteral("No se pudo completar")); }));
        b.navigation->back();
        QVERIFY(spinUntil([&] { return failed->done; }));
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/bloqueos-view"));
        QCOMPARE(vm.range()->end, QDate(2026, 4, 7));
        QVERIFY(!vm.fullDay());

        // Two quick presses send one request.
        b.server.faults().delay(kBlockPath, 300, 1);
        // The delay keeps the first request unanswered while the second press arrives. That press
        // must find canSave() false and finish at once, without waiting for the first.
        auto first = testing_support::start(vm.save());
        QVERIFY(!vm.canSave());
        auto second = testing_support::start(vm.save());
        QVERIFY(second->done);
        QVERIFY(spinUntil([&] { return first->done; }));
        // One request from the save that got the 500 and one from the two quick presses; a doubled
        // send would make it 3.
        QCOMPARE(posts(b), 2);
        const Json body = *b.server.requestsTo(kBlockPath).last().json;
        // Compares the complete serialised body, so an extra, missing or reordered field fails as
        // well as a wrong value. Parsing the expected text and dumping it again drops its line
        // break and indentation, and ordered_json keeps the order of the keys.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QString::fromStdString(Json::parse(R"({"startDate":"2026-04-06","endDate":"2026-04-07","fullDay":false,
                     "fromHHMM":"13:00","toHHMM":"17:30","reason":"Curso de formación"})").dump()));
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QLatin1String("/today-view"); }));
    }

    // Every road to the coming appointments' read (opening the page, F5,
    // "Reintentar") meeting an error status or an answer that cannot be read,
    // in both layouts: the failure with "Reintentar" where their count goes,
    // no count while nothing was read, and "Guardar bloqueo" all along (a
    // block cancels nothing); a reload that failed keeps the count read
    // before and its save.
    void comingAppointmentsThatCannotBeReadShowTheFailure_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("dark");
        // Dark is run just for the first load with a 500, so each size gives 3 x 2 light rows and
        // 1 dark one, 14 in all. The road is wrapped in a string_view because comparing two char
        // pointers with == would compare addresses, not text.
        for (const QSize size : {QSize(1280, 800), QSize(420, 860)})
            for (const char *road : {"first load", "reload", "retry"})
                for (const bool unreadable : {false, true})
                    for (const bool dark : {false, true})
                        if (!dark || (road == std::string_view("first load") && !unreadable))
                            QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3%4")
                                                         .arg(size.width() >= 840 ? u"desktop" : u"compact")
                                                         .arg(QLatin1String(road))
                                                         .arg(unreadable ? u"unreadable" : u"500")
                                                         .arg(dark ? u" dark" : u"")))
                                << size << QString::fromLatin1(road) << unreadable << dark;
    }

    void comingAppointmentsThatCannotBeReadShowTheFailure()
    {
        QFETCH(QSize, size);
        QFETCH(QString, road);
        QFETCH(bool, unreadable);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        AgendaBackend b;
        const QDate lone = kToday.addDays(40);
        addLoneSession(b, lone);
        const QByteArray agendaPath = "/api/app/staff/agenda";
        // The unreadable case answers with status 200 and JSON that is cut short, so the status
        // alone looks like success and the failure has to come from parsing.
        const auto fail = [&] {
            constexpr int times = 20; // whatever the client tries again
            if (unreadable)
                b.server.faults().answerNext(agendaPath, DevReply::text(200, "{\"sin cerrar\": [", "application/json"),
                                             times);
            else
                b.server.faults().status(agendaPath, 500, times);
        };
        // A reload needs a first read that worked, so for that road the fault is set later, once
        // the view model has loaded. The other two roads must meet it on their first request.
        if (road != u"reload")
            fail();
        DesktopShellScope root;
        root.setHasSidebar(size.width() >= 840);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new BloqueosView;
        layout->addWidget(view);
        testing_support::showScreen(&root, size);
        BloqueosViewModel &vm = *view->viewModel();
        // Two taps on the same day make a closed one-day range over the session, so a successful
        // read has exactly one appointment to warn about.
        vm.selectDay(lone);
        vm.selectDay(lone);
        // Visibility is judged relative to root: a widget counts when nothing between it and root
        // hides it.
        const auto shown = [&root](const QString &name) -> QWidget * {
            for (QWidget *widget : root.findChildren<QWidget *>(name))
                if (widget->isVisibleTo(&root))
                    return widget;
            return nullptr;
        };
        const QString notice = QStringLiteral("bloqueos-load-error");
        if (road == u"reload") {
            QVERIFY(spinUntil([&] { return vm.loaded(); }));
            QTRY_VERIFY(shown(QStringLiteral("bloqueos-warning")) != nullptr);
            fail();
            testing_support::start(vm.reload());
            QVERIFY(spinUntil([&] { return vm.loadFailed(); }));
            // Over what it read before: the bar over the page, not the
            // notice of a first load in its column.
            QTRY_VERIFY(shown(notice + QStringLiteral("-reload")) != nullptr);
            QVERIFY(shown(notice + QStringLiteral("-reload-retry")) != nullptr);
            QCOMPARE(qobject_cast<TextLine *>(shown(notice + QStringLiteral("-reload-message")))->text(),
                     QStringLiteral("No se pudieron actualizar tus turnos."));
            QCOMPARE(shown(notice), nullptr);
            // The failed reload must not clear what was read before: the session still counts, and
            // so its warning stays on the page.
            QCOMPARE(vm.appointmentsInRangeCount(), 1);
            QTRY_VERIFY(shown(QStringLiteral("bloqueos-warning")) != nullptr);
            QTRY_VERIFY(shown(QStringLiteral("bloqueos-save")) != nullptr);
            // The bar covers nothing a person acts on: the save stays in
            // sight, pressable.
            QWidget *bar = shown(notice + QStringLiteral("-reload"));
            QWidget *save = shown(QStringLiteral("bloqueos-save"));
            // The bar and the button can sit under different parents, so both rectangles are
            // mapped into root's coordinates before they are compared.
            const QRect barPlace(bar->mapTo(&root, QPoint(0, 0)), bar->size());
            const QRect savePlace(save->mapTo(&root, QPoint(0, 0)), save->size());
            // Saved before the overlap check, so a run that fails there still leaves a picture of
            // the layout.
            QVERIFY(!testing_support::saveScreen(
                         &root, testing_support::screenName(QStringLiteral("bloqueos_reload_failed"), size, dark))
                         .isEmpty());
            QVERIFY2(!barPlace.intersects(savePlace), "the reload bar lies over «Guardar bloqueo»");
            QVERIFY_GEOMETRY(&root);
            return;
        }
        QVERIFY(spinUntil([&] { return vm.loadFailed(); }));
        QTRY_VERIFY(shown(notice) != nullptr);
        QCOMPARE(qobject_cast<TextLine *>(shown(notice + QStringLiteral("-message")))->text(),
                 QStringLiteral("No se pudieron revisar tus turnos en estas fechas. Podés guardar el bloqueo igual."));
        QVERIFY(shown(notice + QStringLiteral("-retry")) != nullptr);
        // Nothing has been read yet, so the page may not show a count, not even zero, while saving
        // remains possible.
        QCOMPARE(shown(QStringLiteral("bloqueos-warning")), nullptr);
        QVERIFY(shown(QStringLiteral("bloqueos-save")) != nullptr);
        QVERIFY(vm.canSave());
        QCOMPARE(posts(b), 0);
        if (road == u"first load") {
            QVERIFY_GEOMETRY(&root);
            if (!unreadable)
                QVERIFY(!testing_support::saveScreen(
                             &root, testing_support::screenName(QStringLiteral("bloqueos_load_failed"), size, dark))
                             .isEmpty());
            return;
        }
        // Up to 20 failures were queued and some may be left; without clearing them the retry
        // would run into the next one.
        b.server.faults().clear();
        auto *retry = qobject_cast<AppButton *>(shown(notice + QStringLiteral("-retry")));
        QVERIFY(retry);
        QVERIFY(retry->tap());
        QVERIFY(spinUntil([&] { return vm.loaded(); }));
        QTRY_COMPARE(shown(notice), nullptr);
        QTRY_VERIFY(shown(QStringLiteral("bloqueos-warning")) != nullptr);
        QTRY_VERIFY(shown(QStringLiteral("bloqueos-save")) != nullptr);
        QVERIFY(vm.canSave());
    }

    // A block saved while the coming appointments cannot be read (an error,
    // an answer that cannot be read, the connection dropped), by its button
    // (both layouts show it, above): it is sent, the editor closes, and the
    // page it goes back to says that the appointments it covers could not
    // be checked. A block saved once they were read says nothing of the kind.
    void aBlockSavesWhileTheComingAppointmentsFail_data()
    {
        QTest::addColumn<QString>("fault");
        for (const char *fault : {"500", "unreadable", "dropped", "none"})
            QTest::newRow(fault) << QString::fromLatin1(fault);
    }

    void aBlockSavesWhileTheComingAppointmentsFail()
    {
        QFETCH(QString, fault);
        AgendaBackend b;
        // Put in the locator before the page is opened, so that the message raised by the save
        // lands in an instance the test can read. For the "none" row no fault is set and the read
        // succeeds.
        auto *snackbars = new core::SnackbarService(b.time);
        core::locator().replace<core::SnackbarService>(snackbars);
        snackbars->attach(b.host);
        const QByteArray agendaPath = "/api/app/staff/agenda";
        constexpr int times = 20; // whatever the client tries again
        if (fault == u"500")
            b.server.faults().status(agendaPath, 500, times);
        else if (fault == u"unreadable")
            b.server.faults().answerNext(agendaPath, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), times);
        else if (fault == u"dropped")
            b.server.faults().drop(agendaPath, times);
        b.show();
        testing_support::start(b.navigation->navigateTo(QStringLiteral("/bloqueos-view")));
        auto *view = qobject_cast<BloqueosView *>(b.navigation->currentPage());
        QVERIFY(view);
        BloqueosViewModel &vm = *view->viewModel();
        QVERIFY(spinUntil([&] { return fault == u"none" ? vm.loaded() : vm.loadFailed(); }));
        // A single tap leaves the range without a second one, and the block can be saved all the
        // same.
        vm.selectDay(kToday.addDays(3));
        const auto shown = [view](const QString &name) -> QWidget * {
            for (QWidget *widget : view->findChildren<QWidget *>(name))
                if (widget->isVisible())
                    return widget;
            return nullptr;
        };
        // The page redraws with the range chosen: its save acts.
        const auto save = [&] { return qobject_cast<AppButton *>(shown(QStringLiteral("bloqueos-save"))); };
        // The button is looked up anew on each try and accepted once it has an action, because one
        // found before the redraw may not act yet.
        QTRY_VERIFY(save() && save()->params().onPressed);
        QVERIFY(save()->tap());
        // Waits for both effects: the request at the server and the editor closed. Either one
        // alone would let the test go on too early.
        QVERIFY(spinUntil([&] { return posts(b) == 1 && b.navigation->currentRoute() != QLatin1String("/bloqueos-view"); }));
        const Json body = *b.server.requestsTo(kBlockPath).last().json;
        // A missing startDate falls back to an empty string, so it shows up as a failed comparison
        // and not as an exception.
        QCOMPARE(QString::fromStdString(body.value("startDate", std::string())), kToday.addDays(3).toString(Qt::ISODate));
        QCOMPARE(snackbars->currentMessage(),
                 fault == u"none" ? QString() : BloqueosViewModel::savedUncheckedText());
    }

    // A block whose save got no answer may be stored: the editor says that
    // it is not known, looks among the stored blocks, and saving again never
    // stores it twice; what was chosen stays. One refused at once keeps its
    // plain failure and is stored once on retry.
    void aBlockWithNoAnswerIsLookedForAndStoredOnce_data()
    {
        // toldUnknown says whether the editor has to admit that it does not know the outcome. It
        // is false for the plain delay, where the block is found in the list, and for the 500,
        // where the refusal is clear.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("toldUnknown");
        QTest::newRow("done, answered after the time-out") << "delay" << false;
        QTest::newRow("done, answered after the time-out, the blocks unreadable at first") << "delay, blocks 500" << true;
        QTest::newRow("received, never done nor answered") << "hold" << true;
        QTest::newRow("received, the connection closed before the answer") << "drop" << true;
        QTest::newRow("refused at once") << "500" << false;
    }

    void aBlockWithNoAnswerIsLookedForAndStoredOnce()
    {
        QFETCH(QString, fault);
        QFETCH(bool, toldUnknown);
        AgendaBackend b;
        b.show();
        testing_support::start(b.navigation->navigateTo(QStringLiteral("/bloqueos-view")));
        auto *view = qobject_cast<BloqueosView *>(b.navigation->currentPage());
        QVERIFY(view);
        BloqueosViewModel &vm = *view->viewModel();
        QVERIFY(spinUntil([&] { return vm.loaded(); }));
        const QDate day(2026, 4, 20);
        vm.selectDay(day);
        vm.setReason(QStringLiteral("Congreso"));
        // Counts in the server's store, not in the client's list, since the two can differ while
        // an answer is outstanding.
        const auto stored = [&] {
            int count = 0;
            for (const DevBlock &block : b.server.store().blocksOf(QString::fromLatin1(devdemo::professionalId)))
                count += block.startDate == day ? 1 : 0;
            return count;
        };
        const QByteArray blocksPath = "/api/app/staff/blocks";
        // The prefix covers both delay rows. One hour is far beyond the 61 seconds the clock is
        // moved later, so the answer cannot arrive before the client gives up.
        if (fault.startsWith(QLatin1String("delay")))
            b.server.faults().delay(kBlockPath, 3'600'000); // done at once, answered long after the time-out
        else if (fault == QLatin1String("hold"))
            b.server.faults().hold(kBlockPath);
        else if (fault == QLatin1String("drop"))
            b.server.faults().drop(kBlockPath);
        else
            b.server.faults().status(kBlockPath, 500);
        if (fault == QLatin1String("delay, blocks 500"))
            b.server.faults().status(blocksPath, 500);
        // Searches the whole window, because the dialog is not looked for inside the editor. The
        // empty string stands for a dialog that is absent or hidden, which the wait below relies
        // on.
        const auto dialogText = [&](const QString &name) {
            auto *label = b.window->findChild<QLabel *>(name);
            return label && label->isVisible() ? label->text() : QString();
        };

        auto first = testing_support::start(vm.save());
        // The clock is moved only after the request has reached the server, so the 61 seconds
        // count against a request that is really waiting.
        QVERIFY(spinUntil([&] { return posts(b) == 1; }));
        // The client waits for the answer until it gives up; a 500 or a cut
        // connection answers at once, before any virtual time passes.
        if (fault.startsWith(QLatin1String("delay")) || fault == QLatin1String("hold"))
            b.time.advance(61'000);
        const bool found = fault == QLatin1String("delay");
        // The editor and its model go once the block is taken as saved.
        const QPointer<BloqueosViewModel> model(&vm);
        QVERIFY(spinUntil([&] {
            return found ? b.navigation->currentRoute() != QLatin1String("/bloqueos-view")
                         : !dialogText(QStringLiteral("dialog-title")).isEmpty();
        }));
        // In both delay rows the block is stored although the client saw no answer; hold, drop and
        // 500 store nothing. This is the difference the second save has to cope with.
        QCOMPARE(stored(), fault.startsWith(QLatin1String("delay")) ? 1 : 0);
        if (found) {
            // Found among the stored blocks: taken as saved, the editor gone
            // with its model, and the list has it.
            QVERIFY(spinUntil([&] { return first->done && !model; }));
            QCOMPARE(posts(b), 1);
            QCOMPARE(b.agenda->blocks().size(), b.server.store().blocksOf(QString::fromLatin1(devdemo::professionalId)).size());
            return;
        }
        // The save no longer counts as in progress while the dialog is up, even though its task is
        // awaited only after back() closes it.
        QVERIFY(!vm.saving());
        if (toldUnknown) {
            // The dialog names the cause: a dropped connection is told apart from a time-out,
            // which covers the held request and the delay with unreadable blocks.
            const QString cause = fault == QLatin1String("drop")
                                      ? QStringLiteral("se cortó la conexión antes de que el servidor respondiera")
                                      : QStringLiteral("el servidor no respondió a tiempo");
            QCOMPARE(dialogText(QStringLiteral("dialog-title")), QStringLiteral("Sin respuesta del servidor"));
            QCOMPARE(dialogText(QStringLiteral("dialog-description")), BloqueosViewModel::errorSinRespuesta(cause));
            QVERIFY(vm.guardadoIncierto());
        } else {
            QCOMPARE(dialogText(QStringLiteral("dialog-title")), QStringLiteral("No se pudo completar"));
            QVERIFY(!dialogText(QStringLiteral("dialog-description")).contains(QStringLiteral("No sabemos")));
            QVERIFY(!vm.guardadoIncierto());
        }
        b.navigation->back();
        QVERIFY(spinUntil([&] { return first->done; }));
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/bloqueos-view"));
        QCOMPARE(vm.range()->start, day);
        QCOMPARE(vm.reason(), QStringLiteral("Congreso"));

        // Saved again, as the editor suggests: one block on the server.
        auto again = testing_support::start(vm.save());
        QVERIFY(spinUntil([&] { return again->done; }));
        QCOMPARE(stored(), 1);
        // Where the block was already stored, the second save finds it and sends nothing, so the
        // total stays at 1. In the hold, drop and 500 rows there was nothing to find and a second
        // request is needed, which makes 2.
        QCOMPARE(posts(b), fault == QLatin1String("delay, blocks 500") ? 1 : 2);
        // Stored: the editor goes, with its model.
        QVERIFY(spinUntil([&] { return !model && b.navigation->currentRoute() != QLatin1String("/bloqueos-view"); }));
    }

    // Three sizes in two themes give six rows, each named like the image it writes.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(420, 860), QSize(1280, 800), QSize(1440, 900)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::screenName(QStringLiteral("bloqueos"), size, dark))) << size << dark;
    }

    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const bool sidebar = size.width() >= 840;
        {
            AgendaBackend b;
            DesktopShellScope root;
            root.setHasSidebar(sidebar);
            auto *layout = new QVBoxLayout(&root);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *view = new BloqueosView;
            layout->addWidget(view);
            testing_support::showScreen(&root, size);
            QVERIFY(spinUntil([&] { return view->viewModel()->loaded(); }));
            // Two taps choose 11 to 13 March, three adjacent days, so the first day's cell has a
            // chosen neighbour for the seam check below.
            view->viewModel()->selectDay(kToday);
            view->viewModel()->selectDay(kToday.addDays(2));
            view->viewModel()->setScope(false);
            // Several turns of the event loop let queued redraws and layout finish before the page
            // is measured and grabbed.
            for (int i = 0; i < 6; ++i)
                QCoreApplication::processEvents();
            QVERIFY(root.findChild<TextLine *>(QStringLiteral("bloqueos-warning")));
            QVERIFY_GEOMETRY(&root);
            // The chosen days read as one band: no gap where the first day's
            // cell meets the next.
            QWidget *first = root.findChild<QWidget *>(QStringLiteral("app-month-day-%1").arg(kToday.day()));
            QVERIFY(first);
            const QImage drawn = root.grab().toImage();
            // The last pixel column of the first day's cell, at half its height: in a cell 40 wide
            // that is x = 39. The point is then used directly as an image pixel, which matches
            // when the grab has a device pixel ratio of 1.
            const QPoint seam = first->mapTo(&root, QPoint(first->width() - 1, first->height() / 2));
            // A gap between the cells would show the page background here and not the band's
            // colour. The comparison is on rgb(), which leaves transparency out.
            QCOMPARE(drawn.pixelColor(seam).rgb(), AppPalette::current().surfaceMuted.rgb());
            QVERIFY(!testing_support::saveScreen(&root, testing_support::screenName(QStringLiteral("bloqueos"), size, dark)).isEmpty());
        }
    }
};

// Generates main() with the application object the widgets need. The .moc include below is
// required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestBloqueosView)
#include "test_bloqueos_view.moc"
