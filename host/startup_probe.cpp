#include "host/startup_probe.h"

#include "platform/process_usage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {

// Plain values, set before any object of the program is built: nothing here
// runs at load time itself.
qint64 mainEntryCpuUs = -1;
qint64 mainEntryRssKb = -1;

} // namespace

StartupProbe::StartupProbe(QWidget &window) : _window(window)
{
    if (enabled())
        QCoreApplication::instance()->installEventFilter(this);
}

bool StartupProbe::enabled()
{
    return qEnvironmentVariable("HALVORA_BENCH_STARTUP") == QLatin1String("1");
}

void StartupProbe::markMainEntry()
{
    if (!enabled())
        return;
    mainEntryCpuUs = platform::processorMicroseconds();
    mainEntryRssKb = platform::residentKilobytes();
}

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!_painted && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == &_window) {
        _painted = true;
        // The moment the first frame is painted; what was queued before the
        // report (work meant for after the first frame) does not count.
        _paintedAtMs = QDateTime::currentMSecsSinceEpoch();
        _cpuAtPaintUs = platform::processorMicroseconds();
        QCoreApplication::instance()->removeEventFilter(this);
        // Report after this paint has been delivered, i.e. once the frame is done.
        QMetaObject::invokeMethod(this, &StartupProbe::frameDone, Qt::QueuedConnection);
    }
    return false;
}

void StartupProbe::frameDone()
{
    // Wall-clock time, as the benchmark script reads the start time.
    std::printf("first-frame-epoch-ms %lld\n", static_cast<long long>(_paintedAtMs));
    std::printf("first-frame-cpu-us %lld\n", static_cast<long long>(_cpuAtPaintUs));
    if (mainEntryCpuUs >= 0) {
        std::printf("main-entry-cpu-us %lld\n", static_cast<long long>(mainEntryCpuUs));
        std::printf("main-entry-rss-kb %lld\n", static_cast<long long>(mainEntryRssKb));
    }
    std::fflush(stdout);
    _idleTimer.setSingleShot(true);
    connect(&_idleTimer, &QTimer::timeout, this, [] {
        std::printf("idle-rss-kb %lld\n", static_cast<long long>(platform::residentKilobytes()));
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    _idleTimer.start(1000);
}
