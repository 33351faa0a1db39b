#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/scheduler.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace utils {

// The awaited work did not finish within its time.
class APP_EXPORT TimeoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

template<typename T>
struct RaceState {
    bool settled = false;
    bool timedOut = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void finish()
    {
        settled = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

template<typename T>
struct RaceAwaiter {
    std::shared_ptr<RaceState<T>> state;
    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

template<typename T>
QCoro::Task<> runInto(QCoro::Task<T> work, std::shared_ptr<RaceState<T>> state)
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
        } else {
            auto value = co_await std::move(work);
            if (!state->settled)
                state->value.emplace(std::move(value));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (state->settled)
        co_return; // the time ran out first; this late answer is dropped
    state->error = error;
    state->finish();
}

} // namespace detail

// Awaits `work` for at most `ms` on the scheduler. The loser of the race is
// ignored, not cancelled: work that finishes late runs to its end unobserved.
template<typename T>
core::Task<T> withTimeout(core::Scheduler &scheduler, core::Task<T> work, qint64 ms, const char *what)
{
    auto state = std::make_shared<detail::RaceState<T>>();
    detail::runInto(std::move(work), state);
    core::TimerHandle timer;
    if (!state->settled) {
        timer = scheduler.once(ms, [state] {
            if (state->settled)
                return;
            state->timedOut = true;
            state->finish();
        });
    }
    // A named awaiter: GCC 12 destroys a braced temporary inside a co_await
    // expression twice.
    detail::RaceAwaiter<T> awaiter{state};
    co_await awaiter;
    timer.cancel();
    if (state->timedOut)
        throw TimeoutError(std::string(what) + " timed out after " + std::to_string(ms) + " ms");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace utils
