/*
 * Counts due blocks against a deadline that moves in whole ticks, so late wake-ups do not add up.
 */
#include "host/core/pacer.h"

#include <chrono>
#include <thread>

namespace hostcore {

std::int64_t SteadyPaceClock::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyPaceClock::sleepMs(std::int64_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Pacer::start()
{
    _deadline = _clock.nowNs();
}

int Pacer::waitForTick()
{
    constexpr std::int64_t kNsPerMs = 1'000'000;
    _deadline += kTickNs;
    std::int64_t now = _clock.nowNs();
    while (now < _deadline) {
        // Rounded up: with 0.4 ms left, truncation would sleep 0 ms and spin.
        _clock.sleepMs((_deadline - now + kNsPerMs - 1) / kNsPerMs);
        now = _clock.nowNs();
    }
    // Woken 45 ms late: 1 + 45 / 20 = 3 blocks; the deadline then moves 40 ms, keeping the 5 ms
    // remainder.
    const std::int64_t due = 1 + (now - _deadline) / kTickNs;
    if (due > kMaxBlocksPerPass) {
        _deadline = now;
        return kMaxBlocksPerPass;
    }
    _deadline += (due - 1) * kTickNs;
    return int(due);
}

} // namespace hostcore
