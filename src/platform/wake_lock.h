#pragma once

#include "app_export.h"

// Keeps the computer awake while a session is recorded or uploaded. Counted:
// capture, the upload queue and the file emulator each take and give back
// their own hold, and the system may sleep again once nobody holds one.
class APP_EXPORT WakeLock
{
public:
    virtual ~WakeLock() = default;
    virtual void acquire() = 0;
    virtual void release() = 0;
    virtual int holders() const = 0;
};
