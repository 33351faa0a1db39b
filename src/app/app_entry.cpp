#include "app/app_entry.h"

#include "app/application.h"
#include "app/demo_pending_uploads.h"
#include "config/flavor.h"
#include "services/shell/log_rocket.h"
#include "app/main_app.h"
#include "core/app_lifecycle.h"
#include "core/service_locator.h"
#include "platform/main_window.h"
#include "platform/process_usage.h"
#include "services/shell/crash_reporting_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTimer>

Q_LOGGING_CATEGORY(lcEntry, "halvora.startup")

namespace {

void recordUnhandledError(const QString &error, const QString &stack)
{
    if (!core::locator().isRegistered<CrashReportingService>()) {
        qCWarning(lcEntry).noquote() << QStringLiteral("Unhandled error: ") + error + QLatin1Char('\n') + stack;
        return;
    }
    core::spawn(core::locator().get<CrashReportingService>().recordError(error, stack, true),
                "CrashReportingService.recordError");
}

void recordFrameworkError(const QString &details)
{
    if (!core::locator().isRegistered<CrashReportingService>()) {
        qCWarning(lcEntry).noquote() << details;
        return;
    }
    core::spawn(core::locator().get<CrashReportingService>().recordFrameworkError(details),
                "CrashReportingService.recordFrameworkError");
}

// "<processor time> ms of processor time, <resident> MB resident": where the
// start-up log says the time and memory went, counted from the process's start.
QString usageSoFar()
{
    return QStringLiteral("%1 ms of processor time, %2 MB resident")
        .arg(double(platform::processorMicroseconds()) / 1000, 0, 'f', 1)
        .arg(double(platform::residentKilobytes()) / 1024, 0, 'f', 1);
}

// Logs what the process has spent when the window paints its first frame and
// what it holds a second later, once idle. Only made while the start-up log
// is on.
class FirstFrameLog final : public QObject
{
public:
    explicit FirstFrameLog(QWidget *window) : QObject(window), _window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == _window) {
            QCoreApplication::instance()->removeEventFilter(this);
            qCDebug(lcEntry).noquote() << QStringLiteral("first frame: ") + usageSoFar();
            QTimer::singleShot(1000, this, [this] {
                qCDebug(lcEntry).noquote() << QStringLiteral("idle a second later: ") + usageSoFar();
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget *_window;
};

core::Task<> startProgram(QPointer<QMainWindow> window, std::function<void()> showWindow)
{
    // Named, not a temporary of the co_await expression: GCC 12 destroys a
    // lambda converted to std::function there twice.
    std::function<core::Task<>()> body = [window, showWindow] {
        return programBody(window, bootstrapSteps(), showWindow);
    };
    try {
        co_await startLogRocket(std::move(body));
    } catch (...) {
        // Nothing was shown and nothing can be: leave rather than linger as
        // an invisible process.
        qCCritical(lcEntry).noquote() << QStringLiteral("Start-up failed: ")
                                              + core::errorText(std::current_exception());
        QCoreApplication::exit(1);
    }
}

} // namespace

void installErrorHooks()
{
    Application::setErrorHandlers(&recordUnhandledError, &recordFrameworkError);
    core::setUnhandledErrorSink(
        [](const QString &where, const QString &error) { recordUnhandledError(error, QStringLiteral("in ") + where); });
}

core::Task<> programBody(QPointer<QMainWindow> window, QList<BootstrapStep> steps, std::function<void()> showWindow)
{
    // What loading the program and Qt's own start cost, before any step of ours.
    qCDebug(lcEntry).noquote() << QStringLiteral("before the start-up steps: ") + usageSoFar();
    co_await runBootstrap(std::move(steps));
    core::locator().get<CrashReportingService>();
    installErrorHooks();
    if (!window)
        co_return;

    QElapsedTimer clock;
    clock.start();
    core::locator().get<core::AppLifecycle>().watch(window);
    // Made inside the window it fills: a tree moved into the window later
    // is polished against the application's style sheet a second time.
    auto *root = new MainApp(window);
    startDemoPendingUploads();
    window->setWindowTitle(F::title());
    window->setCentralWidget(wrapLogRocket(root));
    qCDebug(lcEntry).noquote() << QStringLiteral("root screen: %1 ms; so far ")
                                         .arg(double(clock.nsecsElapsed()) / 1e6, 0, 'f', 1)
                                  + usageSoFar();
    if (lcEntry().isDebugEnabled())
        new FirstFrameLog(window);
    if (showWindow)
        showWindow();
}

void startHalvora(QMainWindow &window, std::function<void()> showWindow)
{
    setMainWindow(&window);
    QPointer<QMainWindow> target(&window);
    // Start inside the event loop, so a failed start-up can end it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, showWindow] { core::spawn(startProgram(target, showWindow), "startHalvora"); },
        Qt::QueuedConnection);
}
