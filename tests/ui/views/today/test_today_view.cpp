// The home screen offscreen, driven by object name: both layouts at every
// screen size and theme, the two columns' threshold, the error, the manual
// start with Ctrl+R and the compact day's unfolding.
#include "services/recording/session_launch_service.h"
#include "support/geometry_check.h"
#include "support/today_rig.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/today/today_desktop_layout.h"
#include "ui/views/today/today_view.h"
#include "ui/views/today/today_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using testing_support::spinUntil;
using testing_support::TodayRig;

namespace {

// The home page inside a shell area, with or without its sidebar.
struct TodayScreen {
    // The default clock is Wednesday morning, with the day's sessions still ahead. Pass another
    // instant to open the page at a different time of day, as the late evening test does.
    explicit TodayScreen(qint64 nowUtcMs = TodayRig::kWednesdayMorningMs) : rig(nowUtcMs)
    {
        // Registered before the view is created, with this rig's own dialogs and navigation, so
        // that a session launched from the page opens its dialog where the test can look for it.
        core::locator().replace<SessionLaunchService>(new SessionLaunchService(
            int(DialogType::startSession), *rig.app.dialogs, *rig.app.navigation));
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new TodayView;
        layout->addWidget(view);
    }

    // The condition is never true, so the event loop turns for the whole 30 ms. Work still queued
    // then runs while the rig, the root and the view exist, because members are destroyed after
    // this body.
    ~TodayScreen() { spinUntil([] { return false; }, 30); }

    void open(QSize size)
    {
        // Uses the same 840 limit at which the page is expected to change to its desktop layout,
        // so sidebar and layout switch together.
        root.setHasSidebar(size.width() >= 840);
        testing_support::showScreen(&root, size);
    }

    // Waits for the requests to end, not for them to succeed: a failed load counts as loaded too.
    // Call it after open().
    bool loaded()
    {
        return spinUntil([this] {
            TodayViewModel *vm = view->viewModel();
            return !vm->busy(TodayViewModel::contentKey()) && !vm->anyBusy();
        });
    }

    // Searches the layout now on screen and skips widgets hidden within it, so a folded part
    // counts as absent. The current view is read again on each call, which lets QTRY_ macros
    // repeat the search while the page changes.
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        QWidget *current = view->host()->currentView();
        for (T *widget : current->findChildren<T *>(name))
            if (widget->isVisibleTo(current))
                return widget;
        return nullptr;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // root takes the view with it while the rig they work with is still alive.
    TodayRig rig;
    DesktopShellScope root;
    TodayView *view = nullptr;
};

// 2026-03-12 02:50 UTC: 23:50 in Montevideo, the day's sessions all over.
constexpr qint64 kLateEveningMs = TodayRig::kWednesdayMorningMs + (13 * 60 + 50) * 60'000LL;

} // namespace

class TestTodayView : public QObject
{
    Q_OBJECT

private slots:
    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the screen, so the theme is set when the widgets are built and outlives
        // them.
        testing_support::ScreenTheme theme(dark);
        TodayScreen s;
        s.open(size);
        QVERIFY(s.loaded());
        // The limit is inclusive: 840 pixels wide gives the desktop layout, 839 the compact one.
        QCOMPARE(s.view->host()->showsDesktop(), size.width() >= 840);
        QTRY_VERIFY(s.find(QStringLiteral("today-next-session")) != nullptr);
        if (!s.view->host()->showsDesktop()) {
            // Unfolded, so the picture shows the day's rows.
            s.view->viewModel()->toggleDay();
            QTRY_VERIFY(s.find(QStringLiteral("today-day-rows")) != nullptr);
        }
        // Nested layouts settle one level per turn after the last answer.
        QTRY_VERIFY_WITH_TIMEOUT(testing_support::checkGeometry(&s.root).isEmpty(), 3000);
        QVERIFY_GEOMETRY(&s.root);
        // An empty result from saveScreen fails the row.
        QVERIFY(!testing_support::saveScreen(&s.root, testing_support::screenName(QStringLiteral("today"), size, dark))
                     .isEmpty());
    }

    void theColumnsStandSideBySideFrom824()
    {
        TodayScreen s;
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        auto *desktop = qobject_cast<TodayDesktopLayout *>(s.view->host()->currentView());
        QVERIFY(desktop);
        // The columns are asked about a width directly, so the exact limit is checked without
        // resizing the window.
        QVERIFY(!desktop->columns()->sideBySideAt(823));
        QVERIFY(desktop->columns()->sideBySideAt(824));
        // At 1280 they stand side by side, the main column wider (9 to 5).
        QWidget *main = desktop->columns()->first();
        QWidget *attention = desktop->columns()->second();
        // Equal tops mean side by side; stacked columns would differ in y. The wait gives the
        // layout time to place them.
        QTRY_VERIFY(main->y() == attention->y());
        QVERIFY(main->width() > attention->width());
        // 9 to 5 is 1.8, and a ratio between 1.7 and 1.9 passes, which leaves room for rounding to
        // whole pixels.
        QVERIFY(std::abs(double(main->width()) / attention->width() - 9.0 / 5.0) < 0.1);
    }

    void aFailedDayShowsOnlyItsMessage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(420, 800);
    }

    void aFailedDayShowsOnlyItsMessage()
    {
        QFETCH(QSize, size);
        TodayScreen s;
        // Set before the page is shown, so that the day's request meets the 500.
        s.rig.faults().status("/api/app/reservation", 500);
        s.open(size);
        QVERIFY(s.loaded());
        auto *error = s.find<TextLine>(QStringLiteral("today-error"));
        QTRY_VERIFY(error != nullptr);
        QCOMPARE(error->text(), QStringLiteral("No se pudo cargar el día."));
        QCOMPARE(s.find(QStringLiteral("today-loading")), nullptr);
        QCOMPARE(s.find(QStringLiteral("today-next-session")), nullptr);
        // The error takes the place of the day's content, while the page's shell stays.
        QVERIFY(s.find(QStringLiteral("today-shell")) != nullptr);
    }

    void withNothingAheadTheManualStartAndCtrlROpenTheStartDialog()
    {
        TodayScreen s(kLateEveningMs);
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        QTRY_VERIFY(s.find(QStringLiteral("today-manual-card")) != nullptr);
        QCOMPARE(s.find(QStringLiteral("today-next-session")), nullptr);
        QVERIFY(!s.view->viewModel()->nextSession());
        // The closing title is expected when the day had sessions, so a day without them skips
        // this check.
        if (!s.view->viewModel()->sessions().isEmpty())
            QCOMPARE(s.view->viewModel()->dayTitle(), QStringLiteral("Terminaste las sesiones de hoy"));
        // The page holds the keyboard focus: Ctrl+R needs no click.
        QWidget *desktop = s.view->host()->currentView();
        // Focus may sit on the page itself or on a widget inside it; either lets the shortcut
        // reach the page.
        QTRY_VERIFY(desktop->hasFocus() || desktop->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : desktop, Qt::Key_R,
                        Qt::ControlModifier);
        // The dialog lives in the app's overlay, outside the page, so find() would not see it.
        QTRY_VERIFY(!s.rig.app.overlay->findChildren<QWidget *>(QStringLiteral("start-session-dialog")).isEmpty());
    }

    void theCompactDayUnfoldsItsSessions()
    {
        TodayScreen s;
        s.open(QSize(420, 800));
        QVERIFY(s.loaded());
        QVERIFY(!s.view->host()->showsDesktop());
        QTRY_VERIFY(s.find(QStringLiteral("today-day-toggle")) != nullptr);
        // The compact day starts folded.
        QCOMPARE(s.find(QStringLiteral("today-day-rows")), nullptr);
        auto *toggle = s.find<TapSurface>(QStringLiteral("today-day-toggle"));
        QVERIFY(toggle->tap());
        QTRY_VERIFY(s.find(QStringLiteral("today-day-rows")) != nullptr);
        // The anchored pattern counts the row surfaces alone: a name such as today-session-0
        // matches, one with a further suffix does not.
        const int rows = int(s.find(QStringLiteral("today-day-rows"))->findChildren<TapSurface *>(
                                 QRegularExpression(QStringLiteral("^today-session-\\d+$"))).size());
        QCOMPARE(rows, int(s.view->viewModel()->sessions().size()));
        QCOMPARE(s.find<TextLine>(QStringLiteral("today-day-title"))->text(), s.view->viewModel()->dayTitle());
        // The same pointer is tapped again, so unfolding must keep the toggle widget rather than
        // rebuild it.
        QVERIFY(toggle->tap());
        QTRY_COMPARE(s.find(QStringLiteral("today-day-rows")), nullptr);
    }
};

int main(int argc, char **argv)
{
    // Widgets need a QApplication, and it has to exist before the first of them is created.
    QApplication app(argc, argv);
    TestTodayView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_today_view.moc"
