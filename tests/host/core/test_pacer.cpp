#include "fakes/fake_pace_clock.h"
#include "host/core/pacer.h"
#include "support/core_check.h"

#include <string>
#include <vector>

using namespace hostcore;

namespace {

constexpr std::int64_t kMs = 1'000'000;

} // namespace

CORE_TEST(sleepsToEachDeadlineOfAFixed20msSchedule)
{
    FakePaceClock clock;
    Pacer pacer(clock);
    pacer.start();
    const std::int64_t start = clock.nowNs();
    for (int tick = 1; tick <= 5; ++tick) {
        clock.advanceNs(3 * kMs + 400'000);  // the work of a pass
        CHECK_EQ(pacer.waitForTick(), 1);
        const std::int64_t deadline = start + tick * 20 * kMs;
        CHECK_EQ(pacer.deadlineNs(), deadline);
        // Sleeps last whole milliseconds, rounded up: never early, under
        // a millisecond late.
        CHECK(clock.nowNs() >= deadline && clock.nowNs() < deadline + kMs);
    }
    // 20 ms less 3.4 ms of work, rounded up.
    CHECK_EQ(clock.sleeps.front(), std::int64_t(17));
}

CORE_TEST(sleepsAgainWhenWokenEarly)
{
    FakePaceClock clock;
    clock.lateness = [](std::size_t n) { return n == 1 ? -5 * kMs : 0; };
    Pacer pacer(clock);
    pacer.start();
    CHECK_EQ(pacer.waitForTick(), 1);
    CHECK(clock.sleeps == std::vector<std::int64_t>({20, 5}));
}

CORE_TEST(keepsTheScheduleWhenWakingUpLate)
{
    // Woken up to a timer period late on every sleep, as Windows' default
    // timer resolution does: the schedule stays on the 20 ms grid.
    FakePaceClock clock;
    clock.lateness = [](std::size_t) { return 15 * kMs + 600'000; };
    Pacer pacer(clock);
    pacer.start();
    const std::int64_t start = clock.nowNs();
    int blocks = 0;
    for (int pass = 0; pass < 100; ++pass)
        blocks += pacer.waitForTick();
    CHECK_EQ(blocks, 100);
    CHECK_EQ(pacer.deadlineNs(), start + 100 * 20 * kMs);
}

CORE_TEST(makesUpLateTicksInTheSamePass)
{
    struct Case {
        const char *name;
        std::int64_t lateNs;
        int due;
    };
    const Case cases[] = {
        {"on time", 0, 1},
        {"19.9 ms late", 19'900'000, 1},
        {"exactly one tick late", 20 * kMs, 2},
        {"45 ms late", 45 * kMs, 3},
        {"80 ms late", 80 * kMs, 5},
    };
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        FakePaceClock clock;
        clock.lateness = [&c](std::size_t n) { return n == 1 ? c.lateNs : 0; };
        Pacer pacer(clock);
        pacer.start();
        const std::int64_t start = clock.nowNs();
        CHECK_EQ(pacer.waitForTick(), c.due);
        // The next tick is the next free slot of the schedule.
        CHECK_EQ(pacer.waitForTick(), 1);
        CHECK_EQ(pacer.deadlineNs(), start + (c.due + 1) * 20 * kMs);
        CHECK(clock.nowNs() < pacer.deadlineNs() + kMs);
    }
}

CORE_TEST(forgivesAStallBeyondTheBoundAndRestartsTheSchedule)
{
    FakePaceClock clock;
    clock.lateness = [](std::size_t n) { return n == 1 ? 2'000 * kMs : 0; };  // the computer slept
    Pacer pacer(clock);
    pacer.start();
    CHECK_EQ(pacer.waitForTick(), Pacer::kMaxBlocksPerPass);
    const std::int64_t woke = clock.nowNs();
    CHECK_EQ(pacer.waitForTick(), 1);
    CHECK_EQ(clock.nowNs(), woke + 20 * kMs);
}

CORE_TEST_MAIN()
