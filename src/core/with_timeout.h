#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/promise.h"
#include "core/scheduler.h"

#include <stdexcept>

namespace core {

// The time-out of `withTimeout`: the awaited work did not finish in time.
class APP_EXPORT TimeoutError : public std::runtime_error
{
public:
    explicit TimeoutError(qint64 ms);
    qint64 milliseconds() const { return _ms; }

private:
    qint64 _ms;
};

namespace detail {
template<typename T>
QCoro::Task<> settleFrom(Task<T> work, Promise<T> target)
{
    try {
        target.resolve(co_await std::move(work));
    } catch (...) {
        target.fail(std::current_exception());
    }
}

inline QCoro::Task<> settleFromVoid(Task<> work, VoidPromise target)
{
    try {
        co_await std::move(work);
        target.resolve();
    } catch (...) {
        target.fail(std::current_exception());
    }
}
} // namespace detail

// Races `work` against a timer of `ms` on `scheduler`. The loser is ignored, not
// cancelled: work that loses keeps running and its late result is dropped.
// Throws `TimeoutError` when the timer wins; rethrows the work's own error.
template<typename T>
Task<T> withTimeout(Task<T> work, qint64 ms, Scheduler &scheduler)
{
    Promise<T> race;
    detail::settleFrom<T>(std::move(work), race);
    TimerHandle timer;
    if (!race.isSettled())
        timer = scheduler.once(ms, [race, ms]() mutable { race.fail(std::make_exception_ptr(TimeoutError(ms))); });
    co_return co_await race.wait();
}

inline Task<> withTimeout(Task<> work, qint64 ms, Scheduler &scheduler)
{
    VoidPromise race;
    detail::settleFromVoid(std::move(work), race);
    TimerHandle timer;
    if (!race.isSettled())
        timer = scheduler.once(ms, [race, ms]() mutable { race.fail(std::make_exception_ptr(TimeoutError(ms))); });
    co_await race.wait();
}

} // namespace core
