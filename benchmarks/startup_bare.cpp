// The yardstick of benchmarks/startup.sh: the smallest Qt Widgets program with
// a main window of the program's size, shown at once, reporting its first frame
// and its idle memory through the program's own start-up probe.
#include "host/core/window_geometry.h"
#include "host/startup_probe.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char **argv)
{
    StartupProbe::markMainEntry();
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Halvora"));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect available = screen->availableGeometry();
        const hostcore::PixelRect area{qRound(available.left() * ratio), qRound(available.top() * ratio),
                                       qRound((available.x() + available.width()) * ratio),
                                       qRound((available.y() + available.height()) * ratio)};
        const hostcore::WindowPlacement placement = hostcore::placeWindow(area, 96.0 * ratio);
        window.move(placement.x, placement.y);
        window.resize(placement.width, placement.height);
    }
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    window.setCentralWidget(page);
    StartupProbe probe(window);
    window.show();
    return application.exec();
}
