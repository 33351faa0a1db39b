#pragma once

#include "core/async.h"

#include <QCoreApplication>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace core {

// A result that is set once and awaited: the value a page or an overlay closes
// with. Only the first `complete` counts, so a double click or a close during
// an animation cannot answer twice. Copies share the same result.
template<typename T>
class Completion
{
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completion() : _state(std::make_shared<State>()) {}

    bool isCompleted() const { return _state->value.has_value(); }

    // False when a result was already given (this one is dropped).
    bool complete(T value)
    {
        if (_state->value)
            return false;
        _state->value.emplace(std::move(value));
        auto waiters = std::move(_state->waiters);
        for (auto handle : waiters) {
            // Resume from the event loop, so the awaiter never runs inside the
            // click or navigation step that closed the page.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
        }
        return true;
    }

    Task<T> result() const
    {
        const std::shared_ptr<State> state = _state;
        co_await Waiter{state.get()};
        // A copy on purpose: QCoro 0.8 moves from an lvalue given to co_return,
        // which would empty the result for the next awaiter.
        co_return T(*state->value);
    }

private:
    // Holds a plain pointer on purpose: GCC 12 can destroy a co_await operand
    // twice when it does not suspend, so the awaiter must own nothing.
    struct Waiter {
        State *state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<State> _state;
};

} // namespace core
