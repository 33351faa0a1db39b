#pragma once

#include "app_export.h"

#include <QtGlobal>

// How long a live recording may run before it ends by itself. Pauses count:
// the limit is time since capture began, read on the steady clock
// (Clock::monotonicMs), so setting the computer's clock forward or back
// neither ends a recording early nor keeps one going past the limit.
class APP_EXPORT SesionRecordingLimits
{
public:
    static constexpr int kMaxMinutes = 90;
    static constexpr qint64 kMaxMs = qint64(kMaxMinutes) * 60'000;

    // Never for a file session; otherwise once 90 minutes have passed since
    // `startedSteadyMs`; both readings of the steady clock.
    static bool shouldAutoEnd(bool esArchivo, qint64 steadyNowMs, qint64 startedSteadyMs)
    {
        return !esArchivo && steadyNowMs - startedSteadyMs >= kMaxMs;
    }
};
