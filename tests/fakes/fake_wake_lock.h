#pragma once

#include "platform/wake_lock.h"

// Counts holds instead of keeping a machine awake.
class FakeWakeLock final : public WakeLock
{
public:
    void acquire() override
    {
        ++_holders;
        ++acquisitions;
    }
    void release() override
    {
        if (_holders > 0)
            --_holders;
    }
    int holders() const override { return _holders; }
    int acquisitions = 0;

private:
    int _holders = 0;
};
