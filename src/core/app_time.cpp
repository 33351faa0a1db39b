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

Clock &appClock()
{
    if (locator().isRegistered<Clock>())
        return locator().get<Clock>();
    static SystemClock fallback;
    return fallback;
}

} // namespace core
