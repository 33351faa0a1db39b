#pragma once

#include "core/async.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace core {

// A result that arrives from a signal or a timer and that coroutines await.
// Settling wakes every waiter through the event loop, so a waiter never runs
// inside the signal handler that settled it (a reply or socket may still be in
// the middle of emitting). The first `resolve`/`fail` wins; later calls are ignored.
template<typename T>
class Promise
{
    struct State {
        bool settled = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Promise() : _state(std::make_shared<State>()) {}

    bool isSettled() const { return _state->settled; }

    bool resolve(T value)
    {
        if (_state->settled)
            return false;
        _state->value.emplace(std::move(value));
        settle();
        return true;
    }

    bool fail(std::exception_ptr error)
    {
        if (_state->settled)
            return false;
        _state->error = std::move(error);
        settle();
        return true;
    }

    Task<T> wait() const
    {
        const std::shared_ptr<State> state = _state;
        // A named awaiter: GCC 12 destroys a braced temporary inside co_await twice.
        Waiter waiter{state.get()};
        co_await waiter;
        if (state->error)
            std::rethrow_exception(state->error);
        // A copy on purpose: QCoro 0.8 moves from an lvalue given to co_return,
        // which would empty the result for the other waiters.
        co_return T(*state->value);
    }

private:
    struct Waiter {
        State *state;
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    void settle()
    {
        _state->settled = true;
        auto waiters = std::move(_state->waiters);
        for (auto handle : waiters)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> _state;
};

// A promise without a value.
class VoidPromise
{
public:
    bool isSettled() const { return _inner.isSettled(); }
    bool resolve() { return _inner.resolve(true); }
    bool fail(std::exception_ptr error) { return _inner.fail(std::move(error)); }
    Task<> wait() const { co_await _inner.wait(); }

private:
    Promise<bool> _inner;
};

} // namespace core
