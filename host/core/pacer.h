#pragma once

#include <cstdint>

namespace hostcore {

// The steady clock a capture thread paces itself with.
class PaceClock
{
public:
    virtual ~PaceClock() = default;
    virtual std::int64_t nowNs() = 0;
    virtual void sleepMs(std::int64_t ms) = 0;
};

// std::chrono::steady_clock and a sleep of the calling thread.
class SteadyPaceClock final : public PaceClock
{
public:
    std::int64_t nowNs() override;
    void sleepMs(std::int64_t ms) override;
};

// Keeps a capture run on a fixed 20 ms schedule. Sleeping on Windows wakes up
// to a timer period late, so a tick can find more than one block due; the
// pass then hands on all of them (so 50 blocks leave every second whatever
// the timer granularity), up to a bound beyond which the debt is forgiven
// (the computer slept, the thread was starved) and the schedule restarts.
class Pacer
{
public:
    static constexpr std::int64_t kTickNs = 20'000'000;
    static constexpr int kMaxBlocksPerPass = 5;

    explicit Pacer(PaceClock &clock) : _clock(clock) {}

    // The schedule starts at the clock's current reading.
    void start();
    // Waits for the next tick; returns how many blocks are due (1 to
    // kMaxBlocksPerPass).
    int waitForTick();

    std::int64_t deadlineNs() const { return _deadline; }

private:
    PaceClock &_clock;
    std::int64_t _deadline = 0;
};

} // namespace hostcore
