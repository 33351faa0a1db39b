#pragma once

#include "app_export.h"
#include "platform/wake_lock.h"

// The operating system's keep-awake flag. On Windows the flag belongs to the
// calling thread, so it is only ever switched from the UI thread. Elsewhere the
// holds are counted and nothing more is done.
class APP_EXPORT SystemWakeLock final : public WakeLock
{
public:
    ~SystemWakeLock() override;
    void acquire() override;
    void release() override;
    int holders() const override { return _holders; }

private:
    void apply(bool keepAwake);
    int _holders = 0;
};
