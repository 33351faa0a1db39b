/*
 * Chooses the process-wide scheduler and clock at each call: the locator's registration wins,
 * otherwise a static built on first use.
 */
#include "core/app_time.h"

#include "core/service_locator.h"

namespace core {

Scheduler &appScheduler()
{
    if (locator().isRegistered<Scheduler>())
        return locator().get<Scheduler>();
    static QtScheduler fallback;
    return fallback;
}

namespace {

Clock *&fallbackClock()
{
    static Clock *clock = nullptr;
    return clock;
}

} // namespace

Clock &appClock()
{
    if (locator().isRegistered<Clock>())
        return locator().get<Clock>();
    if (Clock *chosen = fallbackClock())
        return *chosen;
    static SystemClock system;
    return system;
}

void setFallbackClock(Clock *clock)
{
    // Only the pointer is kept, so the clock must outlive its use here.
    fallbackClock() = clock;
}

} // namespace core
