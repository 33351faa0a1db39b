/*
 * Keeps one clock for the whole test process: a start instant plus the monotonic time elapsed
 * since. The initializer at the end registers it as the process loads, which also builds it, so a
 * malformed HALVORA_TEST_MOMENT aborts before any test runs.
 */
#include "support/starting_moment.h"

#include "core/app_time.h"
#include "dev_server.h"

#include <QTimeZone>

#include <cstdio>

namespace testing_support {

QDateTime defaultMoment()
{
    static const QDateTime moment = [] {
        const QByteArray chosen = qgetenv("HALVORA_TEST_MOMENT");
        if (!chosen.isEmpty()) {
            const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(chosen), Qt::ISODate);
            // Text without a zone parses as local time and would mean a different instant on each
            // machine, so it is refused.
            if (parsed.isValid() && parsed.timeSpec() != Qt::LocalTime)
                return parsed.toUTC();
            // A run meant for one moment must not pass quietly at another.
            std::fprintf(stderr, "HALVORA_TEST_MOMENT needs an ISO-8601 moment with its zone, not \"%s\"\n",
                         chosen.constData());
            std::abort();
        }
        return QDateTime(QDate(2026, 12, 15), QTime(14, 0), Qt::UTC);
    }();
    return moment;
}

QDateTime montevideoTime(QDate date, QTime time)
{
    return QDateTime(date, time, QTimeZone("America/Montevideo")).toUTC();
}

MomentClock::MomentClock(const QDateTime &start)
{
    _monotonic.start();
    restartAt(start);
}

void MomentClock::restartAt(const QDateTime &start)
{
    _startUtcMicros = start.toMSecsSinceEpoch() * 1000;
    _sinceStart.start();
}

qint64 MomentClock::nowUtcMicros() const
{
    // Microseconds: 1,500,000 ns after the start adds 1,500.
    return _startUtcMicros + _sinceStart.nsecsElapsed() / 1000;
}

qint64 MomentClock::monotonicMs() const
{
    return _monotonic.elapsed();
}

MomentClock &testClock()
{
    // Built on first call, so static initializers can use it in any order.
    static MomentClock clock;
    return clock;
}

void startAt(const QDateTime &moment)
{
    testClock().restartAt(moment);
}

namespace {

// Loaded with the test support, before any test runs.
const bool testProcessesStartAtTheirMoment = [] {
    // Reads the clock at each call, so a later startAt shows here too.
    DevServer::setDefaultClock([] { return testClock().nowUtcMs(); });
    core::setFallbackClock(&testClock());
    return true;
}();

} // namespace

} // namespace testing_support
