#include "host/startup_probe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <ctime>

#ifdef Q_OS_WIN
#include <windows.h>
#include <psapi.h>
#endif

namespace {
qint64 residentKilobytes()
{
#if defined(Q_OS_LINUX)
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return -1;
    return qint64(counters.WorkingSetSize / 1024);
#else
    return -1;
#endif
}
// Processor time the whole process has used so far, every thread counted:
// unlike the wall clock, it hardly moves when other programs share the
// machine, so it tells a change in our own work from a busy neighbour.
qint64 processCpuMicroseconds()
{
#if defined(Q_OS_WIN)
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1;
    const auto ticks = [](const FILETIME &time) {
        return (qint64(time.dwHighDateTime) << 32) | qint64(time.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 10;
#else
    timespec spent{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent) != 0)
        return -1;
    return qint64(spent.tv_sec) * 1000000 + spent.tv_nsec / 1000;
#endif
}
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

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!_painted && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == &_window) {
        _painted = true;
        // The moment the first frame is painted; what was queued before the
        // report (work meant for after the first frame) does not count.
        _paintedAtMs = QDateTime::currentMSecsSinceEpoch();
        _cpuAtPaintUs = processCpuMicroseconds();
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
    std::fflush(stdout);
    _idleTimer.setSingleShot(true);
    connect(&_idleTimer, &QTimer::timeout, this, [] {
        std::printf("idle-rss-kb %lld\n", static_cast<long long>(residentKilobytes()));
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    _idleTimer.start(1000);
}
