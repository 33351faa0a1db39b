/*
 * Takes wall time from `system_clock`, which can jump when the computer's time is set, and elapsed
 * time from `steady_clock`, which never goes back.
 */
#include "core/clock.h"

#include <chrono>

namespace core {

SystemClock::SystemClock() : _monotonicOrigin(0) {}

qint64 SystemClock::nowUtcMicros() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

qint64 SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() - _monotonicOrigin;
}

} // namespace core
