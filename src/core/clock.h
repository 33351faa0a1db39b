#pragma once

#include "app_export.h"

#include <QtGlobal>

namespace core {

// Where the application reads time. Product code never asks the system clock
// directly, so every timing rule can be tested on virtual time.
class APP_EXPORT Clock
{
public:
    virtual ~Clock() = default;
    // Microseconds since the Unix epoch, UTC.
    virtual qint64 nowUtcMicros() const = 0;
    // Milliseconds of a monotonic clock with an arbitrary origin.
    virtual qint64 monotonicMs() const = 0;

    qint64 nowUtcMs() const { return nowUtcMicros() / 1000; }
};

class APP_EXPORT SystemClock final : public Clock
{
public:
    SystemClock();
    qint64 nowUtcMicros() const override;
    qint64 monotonicMs() const override;

private:
    qint64 _monotonicOrigin;
};

} // namespace core
