#pragma once

// A virtual steady clock for capture threads: sleeping moves time forward by
// the requested milliseconds plus whatever lateness the test scripts, like a
// thread that the system wakes up late. Qt-free, so the host core's tests
// also run cross-compiled.

#include "host/core/pacer.h"

#include <cstdint>
#include <functional>
#include <vector>

class FakePaceClock final : public hostcore::PaceClock
{
public:
    explicit FakePaceClock(std::int64_t startNs = 1'000'000'000) : _now(startNs) {}

    std::int64_t nowNs() override { return _now; }

    void sleepMs(std::int64_t ms) override
    {
        sleeps.push_back(ms);
        const std::int64_t late = lateness ? lateness(sleeps.size()) : 0;
        const std::int64_t wake = _now + ms * 1'000'000 + late;
        if (beforeWake)
            beforeWake(_now, wake);
        _now = wake;
    }

    void advanceNs(std::int64_t ns) { _now += ns; }

    // How late (ns) the n-th sleep (counted from 1) wakes up.
    std::function<std::int64_t(std::size_t)> lateness;
    // Runs during each sleep with the times it starts and ends: what the
    // rest of the program does meanwhile ("stop", "pause", a device change).
    std::function<void(std::int64_t from, std::int64_t to)> beforeWake;
    std::vector<std::int64_t> sleeps;

private:
    std::int64_t _now;
};
