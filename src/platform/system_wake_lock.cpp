/*
 * Counts holds and switches the system flag only when the count leaves or reaches zero.
 */
#include "platform/system_wake_lock.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

SystemWakeLock::~SystemWakeLock()
{
    if (_holders > 0)
        apply(false);
}

void SystemWakeLock::acquire()
{
    if (_holders++ == 0)
        apply(true);
}

void SystemWakeLock::release()
{
    // A release without a hold is ignored, so the count never goes negative.
    if (_holders == 0)
        return;
    if (--_holders == 0)
        apply(false);
}

void SystemWakeLock::apply(bool keepAwake)
{
#ifdef Q_OS_WIN
    SetThreadExecutionState(keepAwake ? (ES_CONTINUOUS | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS);
#else
    Q_UNUSED(keepAwake);
#endif
}
