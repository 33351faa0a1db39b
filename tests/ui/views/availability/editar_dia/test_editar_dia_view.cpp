/*
 * Checks the editor for a single day of the weekly schedule, first through its view model alone
 * and then through the page as a user would see it. The view model tests feed in ranges or minutes
 * and read back the hours, the break and the error texts. The page tests navigate to the editor,
 * change it, save, and then compare three places: the request the test server received, the cached
 * schedule and the current route. Each test that needs a backend builds its own, so schedules and
 * injected failures do not carry over. Calls are either run to the end with runSync or started and
 * watched with spinUntil.
 */
#include "dev_reply.h"
#include "support/agenda_backend.h"
#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/availability/editar_dia/editar_dia_view.h"
#include "ui/views/availability/editar_dia/editar_dia_view_model.h"
#include "ui/widgets/availability/app_time_field.h"
#include "ui/widgets/availability/check_row.h"
#include "ui/widgets/common/app_button.h"

#include <QLabel>
#include <QTest>

using models::TimeRange;
using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

const QByteArray kWeeklyPath = "/api/app/staff/weekly-schedule";

// Flattens the ranges to one string such as "09:00-13:00 15:00-19:00", so a single comparison
// covers count, order and times. An empty list gives an empty string.
QString rangesText(const QList<TimeRange> &ranges)
{
    QStringList parts;
    for (const TimeRange &range : ranges)
        parts << range.start + QLatin1Char('-') + range.end;
    return parts.join(QLatin1Char(' '));
}

// Searches by the dayOfWeek value, not by position. The result points into body, so body must
// outlive it, and it is null when the day is absent; the callers dereference it directly and so
// rely on the day being there.
const Json *dayOfWeek(const Json &body, int day)
{
    for (const Json &item : body["days"])
        if (item["dayOfWeek"].get<int>() == day)
            return &item;
    return nullptr;
}

// Matches the exact text and skips hidden labels, so text that exists but is not on screen does
// not count.
bool showsLabel(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

// Goes through all rows of that name because a hidden one may come first, which a plain findChild
// could return.
CheckRow *shownRow(QWidget *root, const QString &name)
{
    for (CheckRow *row : root->findChildren<CheckRow *>(name))
        if (row->isVisible())
            return row;
    return nullptr;
}

} // namespace

class TestEditarDiaView : public QObject
{
    Q_OBJECT

private slots:
    // When this comparison fails, Qt Test runs none of the test functions, so no layout is judged
    // with fonts missing.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void readRangesFindsTheBreak_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<bool>("hasBreak");
        // Sorting comes first: the gap from 13:00 to 14:00 then reads as the break.
        QTest::newRow("out of order") << QStringList{"14:00-18:00", "09:00-13:00"} << "09:00-13:00 14:00-18:00" << true;
        // 12:00 falls inside 09:00-13:00, so the two ranges merge into one and no break is left.
        QTest::newRow("overlapping") << QStringList{"09:00-13:00", "12:00-18:00"} << "09:00-18:00" << false;
        QTest::newRow("one range") << QStringList{"10:00-16:30"} << "10:00-16:30" << false;
        // With nothing usable stored, the editor falls back to 09:00-18:00 without a break; the
        // unreadable row ends the same way.
        QTest::newRow("none") << QStringList{} << "09:00-18:00" << false;
        QTest::newRow("unreadable") << QStringList{"9-13"} << "09:00-18:00" << false;
    }

    void readRangesFindsTheBreak()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, ranges);
        QFETCH(bool, hasBreak);
        AgendaBackend b;
        EditarDiaViewModel vm;
        vm.toggleEnabled(true);
        QList<TimeRange> input;
        // Splits at the dash without checking the times, so "9-13" reaches readRanges as start "9"
        // and end "13".
        for (const QString &text : stored)
            input << TimeRange{text.section(QLatin1Char('-'), 0, 0), text.section(QLatin1Char('-'), 1, 1)};
        vm.readRanges(input);
        QCOMPARE(rangesText(vm.ranges()), ranges);
        QCOMPARE(vm.hasBreak(), hasBreak);
    }

    void breakResetsAndMustLieInsideTheHours()
    {
        AgendaBackend b;
        EditarDiaViewModel vm;
        runSync(vm.initialise());
        QCOMPARE(vm.label(), QStringLiteral("Lunes"));
        QVERIFY(vm.enabled());
        QCOMPARE(rangesText(vm.ranges()), QStringLiteral("09:00-13:00 15:00-19:00"));
        // 600 is 10:00. Switching the break off and on drops this value and also the stored
        // 13:00-15:00 break, giving 780, which is 13:00, and 60 minutes.
        vm.setBreakStart(600);
        vm.setHasBreak(false);
        vm.setHasBreak(true);
        QCOMPARE(vm.breakStart(), 780);
        QCOMPARE(vm.breakMinutes(), 60);

        // A break past closing would build an inverted range: not saved.
        vm.setClosesAt(13 * 60 + 30);
        // The break runs from 13:00 to 14:00 and closing is now 13:30. Closing is still after the
        // 09:00 opening, so the fault is reported on the break and not on the closing time.
        QCOMPARE(vm.breakError().value_or(QString()), QStringLiteral("El descanso tiene que quedar dentro del horario."));
        QVERIFY(!vm.closeError());
        QVERIFY(!vm.canSave());
        vm.setClosesAt(8 * 60);
        QCOMPARE(vm.closeError().value_or(QString()), QStringLiteral("El cierre tiene que ser después de la apertura."));
        vm.setHasBreak(false);
        vm.setClosesAt(18 * 60);
        QVERIFY(vm.canSave());

        // Monday is never a copy target.
        vm.toggleCopyTarget(1);
        // 8 lies outside the weekdays 1 to 7 and is ignored as well.
        vm.toggleCopyTarget(8);
        QVERIFY(vm.copyTargets().isEmpty());
    }

    void aDayOffSavesItsCopyTargetsOffToo()
    {
        AgendaBackend b;
        b.show();
        runSync(b.agenda->loadAvailability());
        // Started without waiting for its end; the next line already expects the editor to be the
        // current page.
        testing_support::start(b.navigation->navigateTo(QStringLiteral("/editar-dia-view")));
        auto *view = qobject_cast<EditarDiaView *>(b.navigation->currentPage());
        QVERIFY(view);
        EditarDiaViewModel &vm = *view->viewModel();
        // The label stays empty until the day has been read, so it serves as the sign that the
        // view model is ready.
        QVERIFY(spinUntil([&] { return !vm.label().isEmpty(); }));
        // The back control reads "Volver"; the copy targets are check rows.
        auto *back = view->findChild<AppButton *>(QStringLiteral("app-top-bar-back"));
        QVERIFY(back && back->isVisible());
        QCOMPARE(back->params().label, QStringLiteral("Volver"));
        QVERIFY(spinUntil([&] { return shownRow(view, QStringLiteral("editar-dia-copy-3")); }));
        CheckRow *wednesday = shownRow(view, QStringLiteral("editar-dia-copy-3"));
        QCOMPARE(wednesday->label(), QStringLiteral("Miércoles"));
        QCOMPARE(wednesday->accessibleChecked(), std::optional<bool>(false));
        QVERIFY(wednesday->tap());
        QVERIFY(vm.copyTargets().contains(3));
        // The row is looked up again on each turn, so the check does not depend on the earlier
        // widget surviving the refresh.
        QVERIFY(spinUntil([&] {
            CheckRow *row = shownRow(view, QStringLiteral("editar-dia-copy-3"));
            return row && row->isChecked() && row->accessibleChecked() == std::optional<bool>(true);
        }));
        QVERIFY(!shownRow(view, QStringLiteral("editar-dia-copy-1")));
        vm.toggleEnabled(false);
        runSync(vm.save());
        // Copied into a local because dayOfWeek returns pointers into it.
        const Json body = *b.server.requestsTo(kWeeklyPath).last().json;
        for (const int day : {1, 3}) {
            QCOMPARE((*dayOfWeek(body, day))["enabled"].get<bool>(), false);
            QVERIFY((*dayOfWeek(body, day))["ranges"].empty());
        }
        // Tuesday was not chosen as a target and must go out unchanged.
        QCOMPARE((*dayOfWeek(body, 2))["enabled"].get<bool>(), true);
        QVERIFY(!b.agenda->scheduleFor(3).enabled());
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QLatin1String("/today-view"); }));
    }

    void aFailedSaveKeepsTheScreenAndTheCache()
    {
        AgendaBackend b;
        b.show();
        runSync(b.agenda->loadAvailability());
        testing_support::start(b.navigation->navigateTo(QStringLiteral("/editar-dia-view")));
        auto *view = qobject_cast<EditarDiaView *>(b.navigation->currentPage());
        EditarDiaViewModel &vm = *view->viewModel();
        QVERIFY(spinUntil([&] { return !vm.label().isEmpty(); }));
        const QString before = b.agenda->scheduleFor(1).summary();
        vm.setOpensAt(8 * 60);
        vm.toggleCopyTarget(6);
        b.server.faults().answerNext(kWeeklyPath, DevReply::error(500, QStringLiteral("caído")), 1);
        // The save stays pending while its error message is open, so it is started here and its
        // end is awaited after the message is dismissed.
        auto pending = testing_support::start(vm.save());
        QVERIFY(spinUntil([&] { return showsLabel(b.window.get(), QStringLiteral("No se pudo completar")); }));
        QCOMPARE(b.agenda->scheduleFor(1).summary(), before);
        // Saturday was a copy target, yet its cached hours must not take the 08:00 opening of the
        // failed save.
        QCOMPARE(b.agenda->scheduleFor(6).summary(), QStringLiteral("09:00\u201312:00"));
        b.navigation->back(); // "Entendido"
        QVERIFY(spinUntil([&] { return pending->done; }));
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/editar-dia-view"));
        QCOMPARE(vm.opensAt(), 8 * 60);
        QVERIFY(vm.copyTargets().contains(6));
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
        AgendaBackend b;
        runSync(b.agenda->loadAvailability());
        EditarDiaView view;
        testing_support::showScreen(&view, QSize(420, 1100));
        QVERIFY(spinUntil([&] { return !view.viewModel()->label().isEmpty(); }));
        // Monday's break ends at 15:00, so closing at 14:00 leaves it outside the hours: the break
        // field turns to its error state and saving is blocked.
        view.viewModel()->setClosesAt(14 * 60);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(view.findChild<AppTimeField *>(QStringLiteral("editar-dia-break-start"))->params().error);
        QVERIFY(!view.findChild<AppButton *>(QStringLiteral("editar-dia-save"))->hasAction());
        QVERIFY_GEOMETRY(&view);
        QVERIFY(!testing_support::saveScreen(&view, dark ? "editar-dia-dark" : "editar-dia-light").isEmpty());
    }
};

QTEST_MAIN(TestEditarDiaView)
#include "test_editar_dia_view.moc"
