#include "app/app_entry.h"
#include "app/application.h"
#include "core/service_locator.h"
#include "host/core/window_geometry.h"
#include "host/host_services.h"
#include "host/instance_guard.h"
#include "host/startup_probe.h"
#include "host/windows_title_bar.h"
#include "platform/browser_web_auth_session.h"
#include "platform/url_scheme_registration.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#ifdef Q_OS_WIN
#include "host/win/com_apartment.h"
#include "host/win/command_line.h"
#include "host/win/monitor.h"
#include "host/win/parent_console.h"
#include "host/win/single_instance.h"
#endif

namespace {

// The primary monitor's work area in physical pixels and its DPI.
std::optional<std::pair<hostcore::PixelRect, double>> primaryWorkArea()
{
#ifdef Q_OS_WIN
    if (const auto area = hostwin::primaryMonitorArea())
        return std::make_pair(area->workArea, area->dpi);
#endif
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const qreal ratio = screen->devicePixelRatio();
    const QRect available = screen->availableGeometry();
    const hostcore::PixelRect physical{qRound(available.left() * ratio), qRound(available.top() * ratio),
                                       qRound((available.x() + available.width()) * ratio),
                                       qRound((available.y() + available.height()) * ratio)};
    return std::make_pair(physical, 96.0 * ratio);
}

// Centred on the primary monitor's work area, in logical pixels.
void placeOnPrimaryScreen(QMainWindow &window)
{
    const auto area = primaryWorkArea();
    if (!area)
        return;
    const hostcore::WindowPlacement placement = hostcore::placeWindow(area->first, area->second);
    window.move(placement.x, placement.y);
    window.resize(placement.width, placement.height);
}

std::vector<std::string> programArguments(int argc, char **argv)
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    return hostwin::commandLineArguments();
#else
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    StartupProbe::markMainEntry();
#ifdef Q_OS_WIN
    // Decided before anything else exists; the handle is held until exit.
    hostwin::InstanceMutex instanceMutex;
    const hostcore::InstanceLock lock = instanceMutex.acquire();
    if (lock == hostcore::InstanceLock::failed)
        return 1;
    if (lock == hostcore::InstanceLock::acquired)
        hostwin::attachParentConsole();
    const hostwin::ComApartment com(hostwin::ComApartment::Kind::singleThreaded);
#else
    const hostcore::InstanceLock lock = hostcore::InstanceLock::notUsed;
#endif
    const std::vector<std::string> arguments = programArguments(argc, argv);

    QCoreApplication::setOrganizationName(QStringLiteral("Halvora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvora.app"));
    QCoreApplication::setApplicationName(QStringLiteral("Halvora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVORA_VERSION));
    Application application(argc, argv);

    InstanceGuard instance(lock);
    const hostcore::StartOutcome outcome = instance.decide(arguments);
    if (outcome.decision != hostcore::StartDecision::run)
        return outcome.exitCode();

    registerHostServices();
    int exitCode = 0;
    {
        QMainWindow window;
        window.setObjectName(QStringLiteral("halvora-main-window"));
        window.setWindowTitle(QStringLiteral("Halvora"));
        window.setMinimumSize(hostcore::kMinimumLogicalSize.width, hostcore::kMinimumLogicalSize.height);
        placeOnPrimaryScreen(window);
        instance.setWindow(&window);
        // A sign-in that returns through the "halvora:" scheme starts a second
        // instance, which forwards its arguments here; the waiting sign-in takes
        // the first callback address and ignores everything else.
        QObject::connect(&instance, &InstanceGuard::activated, &window, [](const QStringList &forwarded) {
            if (!core::locator().isRegistered<platform::WebAuthSession>())
                return;
            auto *session = dynamic_cast<platform::BrowserWebAuthSession *>(
                &core::locator().get<platform::WebAuthSession>());
            if (!session)
                return;
            for (const QString &argument : forwarded) {
                if (argument.startsWith(QStringLiteral("halvora:"), Qt::CaseInsensitive))
                    session->deliverCallback(QUrl(argument));
            }
        });
        const WindowsTitleBar titleBar(window);

        StartupProbe probe(window);
        startHalvora(window, [&window] {
            window.show();
            // The Apple sign-in returns through a "halvora:" address: make sure
            // it reaches this program. Files and the desktop's handler
            // database, so after the first frame; sign-in is seconds away.
            QTimer::singleShot(500, &window, [] {
                platform::UrlSchemeRegistration::registerProgram(QCoreApplication::applicationFilePath());
            });
        });
        exitCode = application.exec();
    }
    // Services may still hold timers, connections and a capture run: they go
    // while the application object exists.
    core::locator().destroyInstances();
    return exitCode;
}
