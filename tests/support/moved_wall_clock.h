#pragma once

#include "core/clock.h"

namespace testing_support {

// Another clock (the test's virtual time) whose wall time a test sets
// forward or back, as a person or a time server sets the computer's clock:
// the wall clock jumps, the steady clock and every timer stay where they were.
class MovedWallClock final : public core::Clock
{
public:
    explicit MovedWallClock(const core::Clock &clock) : _clock(clock) {}
    void move(qint64 ms) { _offsetMicros += ms * 1000; }
    qint64 nowUtcMicros() const override { return _clock.nowUtcMicros() + _offsetMicros; }
    qint64 monotonicMs() const override { return _clock.monotonicMs(); }

private:
    const core::Clock &_clock;
    qint64 _offsetMicros = 0;
};

} // namespace testing_support
