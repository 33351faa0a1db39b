#pragma once

#include "app_export.h"

#include <QtGlobal>

// How long a live recording may run by the wall clock before it ends by
// itself. Pauses count: the limit is time since capture began.
class APP_EXPORT SesionRecordingLimits
{
public:
    static constexpr int kMaxMinutes = 90;
    static constexpr qint64 kMaxMs = qint64(kMaxMinutes) * 60'000;

    // Never for a file session; otherwise once 90 minutes have passed since `startedAtMs`.
    static bool shouldAutoEnd(bool esArchivo, qint64 nowMs, qint64 startedAtMs)
    {
        return !esArchivo && nowMs - startedAtMs >= kMaxMs;
    }
};
