// Every screen with a compact and a desktop layout follows the window across
// 840 px both ways, as a person sees it when snapping a window to half of the
// screen and back: opened with the demo practice at 1280 px, narrowed to 800,
// widened again; and opened at 800, widened, narrowed again. After each step
// the layout for that width is the one shown, it fills the page from edge to
// edge, the other one is hidden, and the whole window passes the geometry
// check. A fault names the screen, the step and the width.

#include "ui/widgets/common/layout_host.h"

#include "core/navigation_service.h"
#include "support/every_screen.h"
#include "support/geometry_check.h"
#include "support/running_program.h"

#include <QMainWindow>
#include <QTest>

#include <cstdio>

using testing_support::RunningProgram;

namespace {

constexpr int kWide = 1280;
constexpr int kNarrow = 800;
constexpr int kThreshold = 840;
// A step that is not right after this long is a fault. Once this many round
// trips failed the rest are left: each failure waits out the time, and a
// broken switch fails them all.
constexpr int kSettleMs = 3000;
constexpr int kFailedTripsToStop = 5;

// Screens whose pictures after the round trip are kept to be looked at.
const QStringList kPictured{QStringLiteral("/today-view"), QStringLiteral("/agenda-view"),
                            QStringLiteral("/patient-detail-view"), QStringLiteral("/session-note-view"),
                            QStringLiteral("/disponibilidad-view")};

// What is wrong with the page in a window `width` wide; empty when nothing.
QStringList faultsAt(QMainWindow *window, QWidget *page, int width)
{
    QStringList faults;
    if (window->width() != width)
        return {QStringLiteral("the window stays %1 px wide").arg(window->width())};
    const bool desktop = width >= kThreshold;
    const QString wanted = desktop ? QStringLiteral("desktop") : QStringLiteral("compact");
    const int pageRight = page->mapTo(window, QPoint(page->width(), 0)).x();
    if (pageRight > width)
        faults << QStringLiteral("the page ends at %1 px, past the window's edge").arg(pageRight);
    for (LayoutHost *host : testing_support::pageLayoutHosts(page)) {
        if (host->showsDesktop() != desktop) {
            faults << QStringLiteral("shows the %1 layout").arg(desktop ? QStringLiteral("compact") : QStringLiteral("desktop"));
            continue;
        }
        QWidget *shown = host->currentView();
        QWidget *hidden = desktop ? host->compactView() : host->desktopView();
        if (!shown || !shown->isVisible())
            faults << QStringLiteral("the %1 layout is not visible").arg(wanted);
        else if (shown->geometry() != host->rect())
            faults << QStringLiteral("the %1 layout is %2 in a host of %3x%4")
                          .arg(wanted, testing_support::rectText(shown->geometry()))
                          .arg(host->width())
                          .arg(host->height());
        if (hidden && hidden->isVisible())
            faults << QStringLiteral("the hidden %1 layout is visible")
                          .arg(desktop ? QStringLiteral("compact") : QStringLiteral("desktop"));
        if (host->width() != page->width())
            faults << QStringLiteral("the layouts' host is %1 px wide on a page %2 px wide")
                          .arg(host->width())
                          .arg(page->width());
    }
    faults << testing_support::checkGeometry(window);
    return faults;
}

} // namespace

class TestTwoLayoutScreensResize : public QObject
{
    Q_OBJECT

private slots:
    void everyTwoLayoutScreenFollowsTheWindow()
    {
        RunningProgram program(QSize(kWide, 800));
        QMainWindow *window = program.window();
        QStringList faults;
        int screens = 0;
        int failedTrips = 0;

        // Opens the screen at `first` and takes it across the threshold and
        // back; false when it has no two layouts.
        auto roundTrip = [&](const testing_support::ScreenToOpen &screen, int first) {
            window->resize(first, 800);
            (void)QTest::qWaitFor([&] { return window->width() == first; }, 2000);
            if (!program.open(screen.path, screen.arguments)) {
                faults << QStringLiteral("%1: does not open").arg(screen.path);
                return true;
            }
            QWidget *page = program.navigation().currentPage();
            if (testing_support::pageLayoutHosts(page).isEmpty())
                return false;
            program.waitForQuiet();
            const int other = first == kWide ? kNarrow : kWide;
            const QList<int> widths{first, other, first};
            for (int step = 0; step < widths.size(); ++step) {
                const int width = widths[step];
                window->resize(width, 800);
                QStringList stepFaults;
                const bool settled = QTest::qWaitFor(
                    [&] {
                        stepFaults = faultsAt(window, page, width);
                        return stepFaults.isEmpty();
                    },
                    kSettleMs);
                if (!settled) {
                    const QString where = QStringLiteral("%1, opened at %2, step %3 (%4 px): ")
                                              .arg(screen.path)
                                              .arg(first)
                                              .arg(step + 1)
                                              .arg(width);
                    for (const QString &fault : std::as_const(stepFaults))
                        faults << where + fault;
                    ++failedTrips;
                    return true;
                }
            }
            if (kPictured.contains(screen.path)) {
                const QString name = QStringLiteral("round-trip-%1-%2")
                                         .arg(screen.path.mid(1).chopped(5), first == kWide ? QStringLiteral("desktop")
                                                                                     : QStringLiteral("compact"));
                if (testing_support::saveScreen(window, name).isEmpty())
                    faults << QStringLiteral("%1: the picture %2 was not written").arg(screen.path, name);
            }
            return true;
        };

        // The sign-in page, before signing in.
        for (const int first : {kWide, kNarrow})
            roundTrip({QStringLiteral("/login-view"), {}}, first);
        ++screens;

        QVERIFY(program.signIn());
        for (const testing_support::ScreenToOpen &screen :
             testing_support::screensToOpen(program, testing_support::ScreenRecords::demoPractice)) {
            if (failedTrips >= kFailedTripsToStop) {
                faults << QStringLiteral("%1 and the screens after it: not tried, %2 round trips failed before")
                              .arg(screen.path)
                              .arg(failedTrips);
                break;
            }
            if (!roundTrip(screen, kWide))
                continue;
            roundTrip(screen, kNarrow);
            ++screens;
        }
        qInfo("%d two-layout screens taken across %d px both ways", screens, kThreshold);
        QVERIFY(failedTrips >= kFailedTripsToStop || screens >= 39);
        // Every fault in full (a failure's message is cut short).
        for (const QString &fault : std::as_const(faults))
            std::fprintf(stderr, "%s\n", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTwoLayoutScreensResize)
#include "test_two_layout_screens_resize.moc"
