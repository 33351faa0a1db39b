/*
 * Asks the operating system for this process's memory and processor time, with one branch per
 * platform; a failed query or an unsupported platform gives -1.
 */
#include "platform/process_usage.h"

#include <QByteArray>
#include <QFile>

#include <ctime>

#ifdef Q_OS_WIN
#include <windows.h>
#include <psapi.h>
#endif

namespace platform {

qint64 residentKilobytes()
{
#if defined(Q_OS_LINUX)
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From "VmRSS:   5120 kB", mid(6) drops the label, trimming leaves "5120 kB", and the
        // first word gives 5120.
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

qint64 processorMicroseconds()
{
#if defined(Q_OS_WIN)
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1;
    // A FILETIME is two 32-bit halves: high 1 and low 0 make 4294967296 ticks.
    const auto ticks = [](const FILETIME &time) {
        return (qint64(time.dwHighDateTime) << 32) | qint64(time.dwLowDateTime);
    };
    // In units of 100 ns.
    return (ticks(kernel) + ticks(user)) / 10;
#elif defined(CLOCK_PROCESS_CPUTIME_ID)
    timespec spent{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent) != 0)
        return -1;
    // 2 s and 500000 ns give 2000500.
    return qint64(spent.tv_sec) * 1000000 + spent.tv_nsec / 1000;
#else
    return -1;
#endif
}

} // namespace platform
