#pragma once

#include "core/clock.h"
#include "core/scheduler.h"

#include <coroutine>
#include <functional>
#include <map>
#include <memory>

// Virtual time for tests: nothing fires until the test advances the clock.
class FakeScheduler final : public core::Scheduler, public core::Clock
{
public:
    explicit FakeScheduler(qint64 utcStartMicros = 1'767'225'600'000'000LL /* 2026-01-01T00:00:00Z */);
    ~FakeScheduler() override;

    // Clock
    qint64 nowUtcMicros() const override { return _utcStart + _nowMs * 1000; }
    qint64 monotonicMs() const override { return _nowMs; }

    // Scheduler
    core::Task<> sleep(qint64 ms) override;
    core::TimerHandle once(qint64 ms, std::function<void()> fn) override;
    core::TimerHandle every(qint64 ms, std::function<void()> fn) override;

    // Moves virtual time forward by `ms`, firing every timer and sleep that falls
    // due in order, and letting the event loop run after each.
    void advance(qint64 ms);
    // Fires whatever is due now (e.g. sleeps of 0 ms).
    void runDue() { advance(0); }
    qint64 now() const { return _nowMs; }
    int pendingCount() const;
    // Virtual time of the earliest pending timer or sleep, or -1.
    qint64 nextDue() const;

private:
    struct Entry {
        qint64 due;
        qint64 period; // 0 = one-shot
        std::function<void()> fn;
        std::coroutine_handle<> waiter;
        std::shared_ptr<bool> alive;
    };
    struct SleepAwaiter;
    friend struct SleepAwaiter;

    quint64 add(qint64 due, qint64 period, std::function<void()> fn, std::coroutine_handle<> waiter,
                std::shared_ptr<bool> alive);

    qint64 _utcStart;
    qint64 _nowMs = 0;
    quint64 _nextId = 0;
    // Ordered by (due, insertion) so equal deadlines fire in the order they were set.
    std::map<std::pair<qint64, quint64>, Entry> _entries;
    std::shared_ptr<bool> _selfAlive = std::make_shared<bool>(true);
};
