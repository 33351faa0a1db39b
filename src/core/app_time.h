#pragma once

#include "app_export.h"
#include "core/clock.h"
#include "core/scheduler.h"

namespace core {

// The application's scheduler and clock: the locator's registrations when the
// start-up sequence made them, otherwise process-wide Qt timers and the system
// clock. Services take these once, at creation; tests hand fakes to the
// services' constructors instead.
APP_EXPORT Scheduler &appScheduler();
APP_EXPORT Clock &appClock();
// The clock appClock() gives when the locator holds none: the system clock,
// or another a test process starts everything on (null gives the system
// clock back). Every fallback to the system clock goes through appClock().
APP_EXPORT void setFallbackClock(Clock *clock);

} // namespace core
