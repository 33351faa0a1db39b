#include "app/bootstrap.h"

#include "app/bottom_sheet_ui.h"
#include "app/dialog_ui.h"
#include "firebase/firebase_setup.h"
#include "config/flavor.h"
#include "app/license_registry.h"
#include "app/setup_locator.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/main_window.h"
#include "services/shell/crash_reporting_service.h"
#include "services/shell/desktop_window_service.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcBootstrap, "halvora.startup")

namespace {

// The licences page shows the two text fonts' licences, Figtree first; their
// texts are read from the resources only when the page asks.
core::Task<> registerFontLicenses()
{
    LicenseRegistry::addLicense([] {
        QList<LicenseEntry> entries;
        for (const auto &[family, text] : AppFonts::licenseEntries())
            entries << LicenseEntry{{family}, text};
        return entries;
    });
    co_return;
}

core::Task<> setProductionFlavor()
{
    F::setAppFlavor(Flavor::prod);
    co_return;
}

// Start-up goes on whether Firebase came up or not; sign-in asks again later.
core::Task<> initializeFirebase()
{
    co_await ensureFirebaseInitialized();
}

// Agenda times are shown in the clinic's zone from the first screen on.
core::Task<> initializeClinicTime()
{
    ClinicTime::ensureInitialized();
    co_return;
}

core::Task<> registerServices()
{
    co_await setupLocator();
}

core::Task<> initializeWindow()
{
    co_await core::locator().get<DesktopWindowService>().init();
}

core::Task<> initializeCrashReporting()
{
    co_await core::locator().get<CrashReportingService>().initialize();
}

core::Task<> setSnackbarStyle()
{
    core::SnackbarStyle style;
    style.textColor = Qt::white;
    style.background = QColor::fromRgba(0xFF303030);
    style.margin = 16;
    style.radius = 0;
    style.titleSize = 16;
    style.titleWeight = 800;
    style.messageSize = 14;
    style.messageWeight = 300;
    style.floating = true;
    style.position = Qt::BottomEdge;
    style.displayMs = 3000;
    style.animationMs = 1000;
    style.curve = QEasingCurve(QEasingCurve::OutCirc);
    core::locator().get<core::SnackbarService>().setStyle(style);
    co_return;
}

core::Task<> setupDialogs()
{
    setupDialogUi();
    setupBottomSheetUi();
    co_return;
}

// Missing fonts fall back to the system's; never a reason not to start.
void loadFonts()
{
    QString failure;
    try {
        failure = AppFonts::loadAll().join(QStringLiteral("; "));
    } catch (...) {
        failure = core::errorText(std::current_exception());
    }
    if (!failure.isEmpty())
        qCDebug(lcBootstrap).noquote() << QStringLiteral("Waiting for pending fonts skipped: ") + failure;
}

// Loads the faces right after the first paint of `window`'s first frame.
// A call queued at start-up alone runs before that paint (the window system
// asks for it a few milliseconds after the window shows), and loading the
// faces brings up the system's font database, a third of the start-up's work.
class FontsAfterFirstFrame final : public QObject
{
public:
    explicit FontsAfterFirstFrame(QWidget *window) : QObject(window), _window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == _window) {
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(QCoreApplication::instance(), &loadFonts, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *_window;
};

// The splash shows no text: the faces load once the window has painted its
// first frame, before the start-up logic has shown any screen with text;
// texts measured earlier measure again when they arrive. Without a window
// they load at once.
core::Task<> awaitFonts()
{
    QWidget *window = mainWindow();
    if (window && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        new FontsAfterFirstFrame(window);
    else
        loadFonts();
    co_return;
}

} // namespace

QList<BootstrapStep> bootstrapSteps()
{
    return {
        {"registerFontLicenses", &registerFontLicenses},
        {"setProductionFlavor", &setProductionFlavor},
        {"initializeFirebase", &initializeFirebase},
        {"initializeClinicTime", &initializeClinicTime},
        {"setupLocator", &registerServices},
        {"initializeWindow", &initializeWindow},
        {"initializeCrashReporting", &initializeCrashReporting},
        {"setSnackbarStyle", &setSnackbarStyle},
        {"setupDialogs", &setupDialogs},
        {"awaitFonts", &awaitFonts},
    };
}

core::Task<> runBootstrap(QList<BootstrapStep> steps)
{
    // QT_LOGGING_RULES="halvora.startup.debug=true" shows what each step costs.
    QElapsedTimer clock;
    for (const BootstrapStep &step : steps) {
        clock.start();
        co_await step.run();
        qCDebug(lcBootstrap).noquote() << QStringLiteral("%1: %2 ms")
                                              .arg(QString::fromLatin1(step.name))
                                              .arg(double(clock.nsecsElapsed()) / 1e6, 0, 'f', 1);
    }
}

core::Task<> bootstrap()
{
    co_await runBootstrap(bootstrapSteps());
}
