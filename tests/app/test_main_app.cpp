/*
 * Checks by pixel colour that an open dialog darkens the sidebar, the page and an open side panel
 * by one layer of the theme's scrim. The test grabs the window before anything is open, picks one
 * sidebar point and one page point by their exact palette colours, then reads those same points
 * again in later grabs. The expected colours are computed from the palette, so a point must be
 * found while the window is still undimmed. The four data rows cross light and dark with and
 * without a side panel.
 */
#include "app/main_app.h"
#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_palette.h"

#include "support/run_sync.h"
#include "support/running_program.h"
#include "support/screenshots.h"

#include <QMainWindow>
#include <QTest>

using testing_support::RunningProgram;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// `base` under a layer of `scrim`.
QColor dimmed(const QColor &base, const QColor &scrim)
{
    // The scrim's own alpha is the weight: at 0.5, a channel of 200 under black becomes 100. The
    // result is opaque, like a grabbed pixel.
    const double a = scrim.alphaF();
    auto mix = [a](int under, int over) { return int(std::lround(under * (1 - a) + over * a)); };
    return QColor(mix(base.red(), scrim.red()), mix(base.green(), scrim.green()), mix(base.blue(), scrim.blue()));
}

bool near(const QColor &a, const QColor &b)
{
    // Leaves room for rounding when layers are blended: 100 against 103 passes, 100 against 104
    // does not. Alpha is not compared.
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

// The first point of `area` whose colour is `color` in `image`.
std::optional<QPoint> pointOf(const QImage &image, const QRect &area, const QColor &color)
{
    // Samples every third pixel, row by row, so the result is the leftmost sampled match in the
    // highest matching row. The match is exact, which fails once a layer lies over the area.
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            if (image.pixelColor(x, y) == color)
                return QPoint(x, y);
    return std::nullopt;
}

void settle(int ms = 500)
{
    // Keeps the event loop running while it waits, so that pending painting and deferred work
    // happen before the next grab.
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

} // namespace

class TestMainApp : public QObject
{
    Q_OBJECT

private slots:
    // A dialog dims the page (and a side panel under it) with the theme's
    // scrim, exactly as the sidebar's layer beside it: the whole window reads
    // equally dim in both themes.
    void aDialogDimsThePageAsTheSidebarInEitherTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("overPanel");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light-over-panel") << false << true;
        QTest::newRow("dark-over-panel") << true << true;
    }
    void aDialogDimsThePageAsTheSidebarInEitherTheme()
    {
        QFETCH(bool, dark);
        QFETCH(bool, overPanel);
        // Set before the program is built; the scrim comparison below checks that the palette
        // followed.
        qputenv("HALVORA_COLOR_SCHEME", dark ? "dark" : "light");
        RunningProgram program(QSize(1280, 800));
        QVERIFY(program.signIn());
        program.waitForQuiet(150, 3000);
        settle();
        QMainWindow *window = program.window();
        const AppPalette &palette = AppPalette::current();
        QCOMPARE(palette.scrim, dark ? AppPalette::dark().scrim : AppPalette::light().scrim);

        const QImage before = window->grab().toImage();
        // Places of the sidebar on its surface and of the page on its
        // background, clear of where the dialog stands.
        const std::optional<QPoint> sidebar = pointOf(before, QRect(4, 200, 250, 580), palette.surface);
        const std::optional<QPoint> page = pointOf(before, QRect(290, 700, 980, 90), palette.background);
        QVERIFY(sidebar && page);

        std::optional<QPoint> panel;
        QImage underDialog = before;
        if (overPanel) {
            auto *content = new QWidget;
            content->setObjectName(QStringLiteral("test-side-panel"));
            // A plain child widget paints no background of its own; with this it fills itself with
            // the Window colour, which the exact comparison at the panel point relies on.
            content->setAutoFillBackground(true);
            QPalette fill = content->palette();
            fill.setColor(QPalette::Window, palette.surface);
            content->setPalette(fill);
            auto &dialogs = core::locator().get<DesktopDialogService>();
            start(dialogs.showSidePanel(content, 400));
            settle();
            underDialog = window->grab().toImage();
            panel = QPoint(1200, 600);
            QCOMPARE(underDialog.pixelColor(*panel), palette.surface);
            // The panel alone: page and sidebar already equally dim.
            QVERIFY2(near(underDialog.pixelColor(*page), dimmed(palette.background, palette.scrim)),
                     qPrintable(underDialog.pixelColor(*page).name()));
            QVERIFY2(near(underDialog.pixelColor(*sidebar), dimmed(palette.surface, palette.scrim)),
                     qPrintable(underDialog.pixelColor(*sidebar).name()));
        }

        auto &dialogs = core::locator().get<core::DialogService>();
        // Started without waiting for an answer, because the dialog must still be open when the
        // window is grabbed.
        start(dialogs.showDialog(core::DialogRequest{QStringLiteral("No se pudo completar"),
                                                     QStringLiteral("Probá de nuevo en un rato."),
                                                     QStringLiteral("Entendido"), {}, {}, false, 0, {}}));
        settle();
        const QImage after = window->grab().toImage();
        const QColor sidebarNow = after.pixelColor(*sidebar);
        const QColor pageNow = after.pixelColor(*page);
        QVERIFY2(near(sidebarNow, dimmed(palette.surface, palette.scrim)), qPrintable(sidebarNow.name()));
        // With the panel open this point was already dimmed once, and it must not darken again: at
        // alpha 0.5 over black, a second layer would take 200 to 50 instead of 100.
        QVERIFY2(near(pageNow, dimmed(palette.background, palette.scrim)), qPrintable(pageNow.name()));
        if (panel) {
            const QColor panelNow = after.pixelColor(*panel);
            QVERIFY2(near(panelNow, dimmed(palette.surface, palette.scrim)), qPrintable(panelNow.name()));
        }
        QVERIFY(!testing_support::saveScreenshot(window, QStringLiteral("main-app-dialog%1-%2")
                                                             .arg(overPanel ? QStringLiteral("-over-panel") : QString(),
                                                                  dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());
        qunsetenv("HALVORA_COLOR_SCHEME");
    }
};

QTEST_MAIN(TestMainApp)
#include "test_main_app.moc"
