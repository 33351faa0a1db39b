/*
 * Checks the list of days off through its view model and its widget, with a test backend answering
 * the requests. Each test builds its own AgendaBackend, adjusts its data or faults, then compares
 * the rows, the visible texts or the number of requests. Counting requests before and after an
 * action is what tells a reload from the server apart from a change made to the list in memory.
 * Operations that wait for the user are started without blocking, so the test can act on the
 * screen before they finish.
 */
#include "dev_reply.h"
#include "services/agenda/professional_calendar.h"
#include "support/agenda_backend.h"
#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/availability/dias_libres/dias_libres_view.h"
#include "ui/views/availability/dias_libres/dias_libres_view_model.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using professional_calendar::formatShortDate;
using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// A Wednesday. Expected rows are worked out from it, so the backend's clock must stand on the same
// day for "ayer" to count as past.
const QDate kToday(2026, 3, 11);

// Without a reason the field stays empty, and the expected row for such a block is "Día completo"
// with no " · " part.
DevBlock block(const QString &id, QDate from, QDate to, std::optional<QString> reason = {})
{
    DevBlock b;
    b.groupId = id;
    b.professionalId = QString::fromLatin1(devdemo::professionalId);
    b.startDate = from;
    b.endDate = to;
    b.reason = std::move(reason);
    return b;
}

// Joins title and subtitle into one string per block, so a single comparison covers order, count
// and wording.
QStringList rows(const DiasLibresViewModel &vm)
{
    QStringList lines;
    for (const models::DateBlock &b : vm.blocks())
        lines << DiasLibresViewModel::titleOf(b) + QStringLiteral(" | ") + DiasLibresViewModel::subtitleOf(b);
    return lines;
}

int blockLoads(AgendaBackend &b)
{
    return int(b.server.requestsTo("/api/app/staff/blocks").size());
}

// Texts are drawn by two unrelated widget classes, so both are searched. Hidden widgets are
// skipped, because a text that exists but is not on screen must not count.
bool showsText(QWidget *root, const QString &text)
{
    for (TextLine *line : root->findChildren<TextLine *>())
        if (line->isVisible() && line->text() == text)
            return true;
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

} // namespace

class TestDiasLibresView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other tests and skips them if it fails. The returned list has
    // to be empty.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void listsUpcomingBlocksByFirstDate()
    {
        AgendaBackend b;
        // Added out of order: one ended yesterday, one ends today.
        b.server.store().addBlock(block(QStringLiteral("ayer"), kToday.addDays(-3), kToday.addDays(-1)));
        b.server.store().addBlock(block(QStringLiteral("hoy"), kToday, kToday));
        // Nothing is listed until load() has run.
        DiasLibresViewModel vm;
        QCOMPARE(rows(vm), QStringList());
        runSync(vm.load());
        const QDate friday = kToday.addDays(2);
        // "ayer" ended on the 10th and is left out, while "hoy" ends on the 11th and stays. The
        // other two rows come with the backend: Friday the 13th, and the 20th to the 21st.
        QCOMPARE(rows(vm), (QStringList{
                               formatShortDate(kToday) + QStringLiteral(" | Día completo"),
                               formatShortDate(friday) + QStringLiteral(" | 17:00\u201319:00 · Supervisión"),
                               formatShortDate(friday.addDays(7)) + QStringLiteral(" \u2013 ")
                                   + formatShortDate(friday.addDays(8)) + QStringLiteral(" | Congreso"),
                           }));
        // With hours but no reason, the subtitle is the time range alone, without a trailing
        // separator.
        models::DateBlock partial;
        partial.fullDay = false;
        partial.fromHHMM = QStringLiteral("09:00");
        partial.toHHMM = QStringLiteral("13:00");
        QCOMPARE(DiasLibresViewModel::subtitleOf(partial), QStringLiteral("09:00\u201313:00"));
    }

    void deleteReloadsAndAFailureIsShown()
    {
        AgendaBackend b;
        b.show();
        DiasLibresViewModel vm;
        runSync(vm.load());
        QCOMPARE(vm.blocks().size(), 2);
        const QString congreso = vm.blocks().last().groupId;
        const int before = blockLoads(b);
        runSync(vm.removeBlock(congreso));
        QCOMPARE(vm.blocks().size(), 1);
        QCOMPARE(blockLoads(b), before + 1);

        // A failed delete says so, then the list reloads from the server.
        const QString supervision = vm.blocks().first().groupId;
        b.server.faults().answerNext("/api/app/staff/" + supervision.toUtf8() + "/block",
                                     DevReply::error(500, QStringLiteral("caído")), 1);
        // Started rather than run to the end: the removal stays pending while the message is on
        // screen, so waiting for it here would never reach back().
        auto pending = testing_support::start(vm.removeBlock(supervision));
        QVERIFY(spinUntil([&] { return showsText(b.window.get(), QStringLiteral("No se pudo completar")); }));
        // No reload yet. It comes after the message is closed, which makes two loads in total
        // since the count was taken.
        QCOMPARE(blockLoads(b), before + 1);
        b.navigation->back();
        QVERIFY(spinUntil([&] { return pending->done; }));
        QCOMPARE(blockLoads(b), before + 2);
        QCOMPARE(vm.blocks().size(), 1);
    }

    // Opening the editor sends no request for blocks. The reload belongs to the return, even when
    // nothing was changed there.
    void returningFromTheEditorReloads()
    {
        AgendaBackend b;
        b.show();
        DiasLibresViewModel vm;
        const int before = blockLoads(b);
        auto pending = testing_support::start(vm.addBlock());
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QLatin1String("/bloqueos-view"); }));
        QCOMPARE(blockLoads(b), before);
        b.navigation->back();
        QVERIFY(spinUntil([&] { return pending->done; }));
        QCOMPARE(blockLoads(b), before + 1);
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
        for (const bool sidebar : {false, true}) {
            AgendaBackend b;
            // Declared after the backend, so the widgets are destroyed before the server they talk
            // to.
            DesktopShellScope root;
            root.setHasSidebar(sidebar);
            auto *layout = new QVBoxLayout(&root);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *view = new DiasLibresView;
            layout->addWidget(view);
            testing_support::showScreen(&root, sidebar ? QSize(1280, 800) : QSize(420, 820));
            // Both conditions are needed before the picture is taken: the two blocks have arrived
            // and the view model has finished its work.
            QVERIFY(spinUntil([&] { return view->viewModel()->blocks().size() == 2 && !view->viewModel()->isBusy(); }));
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            QVERIFY(showsText(&root, QStringLiteral("Congreso")));
            QVERIFY_GEOMETRY(&root);
            QVERIFY(!testing_support::saveScreen(&root, (sidebar ? "dias-libres-desktop" : "dias-libres-compact") + scheme)
                         .isEmpty());
        }
    }
};

// The .moc include that follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDiasLibresView)
#include "test_dias_libres_view.moc"
