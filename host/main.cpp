#include "app/app_entry.h"
#include "app/application.h"
#include "app/window_placement.h"
#include "core/service_locator.h"
#include "startup_probe.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace {

// Centred on the primary display's work area, in logical pixels.
void placeOnPrimaryScreen(QMainWindow &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const qreal ratio = screen->devicePixelRatio();
    const QRect available = screen->availableGeometry();
    const QRect physical(qRound(available.x() * ratio), qRound(available.y() * ratio), qRound(available.width() * ratio),
                         qRound(available.height() * ratio));
    const WindowPlacement placement = placeWindow(physical, 96.0 * ratio);
    window.move(placement.x, placement.y);
    window.resize(placement.width, placement.height);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Halvora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvora.app"));
    QCoreApplication::setApplicationName(QStringLiteral("Halvora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVORA_VERSION));
    Application application(argc, argv);

    int exitCode = 0;
    {
        QMainWindow window;
        window.setObjectName(QStringLiteral("halvora-main-window"));
        window.setWindowTitle(QStringLiteral("Halvora"));
        window.setMinimumSize(kMainWindowMinimumSize);
        placeOnPrimaryScreen(window);

        StartupProbe probe(window);
        startHalvora(window, [&window] { window.show(); });
        exitCode = application.exec();
    }
    // Services may still hold timers and connections: they go while the
    // application object exists.
    core::locator().destroyInstances();
    return exitCode;
}
