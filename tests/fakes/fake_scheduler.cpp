/*
 * Runs timers and sleeps on a virtual clock that moves only in advance. Callbacks and suspended
 * coroutines share one map ordered by due time and then by id, and advance takes them out one at a
 * time, sets the clock to their deadline and runs them. Cancelling only clears a shared flag; the
 * dead entry stays in the map until advance meets it at the front.
 */
#include "fakes/fake_scheduler.h"

#include <QCoreApplication>

namespace {
class FakeTimerImpl final : public core::TimerHandle::Impl
{
public:
    explicit FakeTimerImpl(std::shared_ptr<bool> alive) : _alive(std::move(alive)) {}
    // Destroying the implementation cancels the timer, so whoever sets a timer must keep its
    // handle for as long as it should fire.
    ~FakeTimerImpl() override { cancel(); }
    void cancel() override { *_alive = false; }
    bool isActive() const override { return *_alive; }

private:
    std::shared_ptr<bool> _alive;
};
} // namespace

struct FakeScheduler::SleepAwaiter {
    FakeScheduler *scheduler;
    qint64 ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Always queued, even for zero or negative times, so a sleep of 0 ms still needs an
        // advance(0) to finish.
        scheduler->add(scheduler->_nowMs + std::max<qint64>(0, ms), 0, {}, handle, std::make_shared<bool>(true));
    }
    void await_resume() const noexcept {}
};

FakeScheduler::FakeScheduler(qint64 utcStartMicros) : _utcStart(utcStartMicros) {}

FakeScheduler::~FakeScheduler()
{
    *_selfAlive = false;
}

quint64 FakeScheduler::add(qint64 due, qint64 period, std::function<void()> fn, std::coroutine_handle<> waiter,
                           std::shared_ptr<bool> alive)
{
    const quint64 id = _nextId++;
    _entries.emplace(std::make_pair(due, id), Entry{due, period, std::move(fn), waiter, std::move(alive)});
    return id;
}

core::Task<> FakeScheduler::sleep(qint64 ms)
{
    co_await SleepAwaiter{this, ms};
}

core::TimerHandle FakeScheduler::once(qint64 ms, std::function<void()> fn)
{
    auto alive = std::make_shared<bool>(true);
    add(_nowMs + std::max<qint64>(0, ms), 0, std::move(fn), {}, alive);
    return core::TimerHandle(std::make_unique<FakeTimerImpl>(alive));
}

core::TimerHandle FakeScheduler::every(qint64 ms, std::function<void()> fn)
{
    auto alive = std::make_shared<bool>(true);
    // At least 1 ms: with a period of 0 the entry would stay due at the same instant and advance
    // would never end.
    const qint64 period = std::max<qint64>(1, ms);
    add(_nowMs + period, period, std::move(fn), {}, alive);
    return core::TimerHandle(std::make_unique<FakeTimerImpl>(alive));
}

void FakeScheduler::advance(qint64 ms)
{
    const qint64 target = _nowMs + std::max<qint64>(0, ms);
    QCoreApplication::processEvents();
    for (;;) {
        auto it = _entries.begin();
        while (it != _entries.end() && !*it->second.alive)
            it = _entries.erase(it);
        if (it == _entries.end() || it->first.first > target)
            break;
        // Moved out and erased before it runs, since the callback may add entries to the map.
        Entry entry = std::move(it->second);
        _entries.erase(it);
        _nowMs = std::max(_nowMs, entry.due);
        if (entry.waiter) {
            entry.waiter.resume();
        } else {
            // The next round is queued before the callback, sharing its flag, so the callback can
            // cancel its own timer. It counts from the deadline: every(100) under advance(250)
            // fires at 100 and 200 and is next due at 300.
            if (entry.period > 0)
                add(entry.due + entry.period, entry.period, entry.fn, {}, entry.alive);
            else
                *entry.alive = false;
            entry.fn();
        }
        // Let queued continuations (coroutines resumed through the event loop) run
        // before the next deadline, so they can set new timers at this instant.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    _nowMs = target;
    QCoreApplication::processEvents();
}

int FakeScheduler::pendingCount() const
{
    int count = 0;
    for (const auto &[key, entry] : _entries)
        if (*entry.alive)
            ++count;
    return count;
}

qint64 FakeScheduler::nextDue() const
{
    // The map is sorted by deadline, so the first live entry is the earliest.
    for (const auto &[key, entry] : _entries)
        if (*entry.alive)
            return entry.due;
    return -1;
}
