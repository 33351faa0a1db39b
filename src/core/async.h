#pragma once

#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace core {

template<typename T = void>
using Task = QCoro::Task<T>;

// The readable text of an exception: `what()` for standard exceptions, a fixed
// text otherwise. Used by every "<where> failed: <error>" log line.
APP_EXPORT QString errorText(const std::exception_ptr &error);

// Receives errors of spawned work that nobody awaits. The crash reporter installs
// itself here at start-up; until then errors are only logged.
using UnhandledErrorSink = std::function<void(const QString &where, const QString &error)>;
APP_EXPORT void setUnhandledErrorSink(UnhandledErrorSink sink);

// Starts work that nobody awaits. A failure is logged as "<where> failed: <error>"
// and handed to the unhandled-error sink; it never escapes into the event loop.
APP_EXPORT void spawn(Task<> task, const char *where);

// One running operation that many callers await: each awaiter receives the same
// result or the same exception. Once settled it answers at once.
template<typename T>
class SharedTask
{
    struct State : QObject {
        bool settled = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    SharedTask() = default;
    explicit SharedTask(Task<T> work) : _state(std::make_shared<State>())
    {
        run(std::move(work), _state);
    }

    bool isValid() const { return _state != nullptr; }
    bool isSettled() const { return _state && _state->settled; }

    Task<T> result() const
    {
        const std::shared_ptr<State> state = _state;
        co_await Waiter{state.get()};
        if (state->error)
            std::rethrow_exception(state->error);
        // A copy on purpose: QCoro 0.8 moves from an lvalue given to co_return,
        // which would empty the result for the other awaiters.
        co_return T(*state->value);
    }

private:
    // A plain pointer on purpose: GCC 12 may destroy a co_await operand twice
    // when it does not suspend, so the awaiter must own nothing.
    struct Waiter {
        State *state;
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> run(Task<T> work, std::shared_ptr<State> state)
    {
        try {
            state->value.emplace(co_await std::move(work));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->settled = true;
        auto waiters = std::move(state->waiters);
        for (auto handle : waiters) {
            // Resume from the event loop so an awaiter never runs inside this frame.
            QMetaObject::invokeMethod(state.get(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> _state;
};

template<>
class SharedTask<void>
{
    struct State : QObject {
        bool settled = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    SharedTask() = default;
    explicit SharedTask(Task<> work) : _state(std::make_shared<State>())
    {
        run(std::move(work), _state);
    }

    bool isValid() const { return _state != nullptr; }
    bool isSettled() const { return _state && _state->settled; }

    Task<> result() const
    {
        const std::shared_ptr<State> state = _state;
        co_await Waiter{state.get()};
        if (state->error)
            std::rethrow_exception(state->error);
    }

private:
    // A plain pointer on purpose: GCC 12 may destroy a co_await operand twice
    // when it does not suspend, so the awaiter must own nothing.
    struct Waiter {
        State *state;
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> run(Task<> work, std::shared_ptr<State> state)
    {
        try {
            co_await std::move(work);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->settled = true;
        auto waiters = std::move(state->waiters);
        for (auto handle : waiters)
            QMetaObject::invokeMethod(state.get(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> _state;
};

// A token that an owner (view model, page, service) holds; coroutines keep a
// weak view and ask `alive()` after every suspension.
class APP_EXPORT AliveToken
{
public:
    AliveToken() : _flag(std::make_shared<bool>(true)) {}
    ~AliveToken() { *_flag = false; }
    AliveToken(const AliveToken &) = delete;
    AliveToken &operator=(const AliveToken &) = delete;

    void kill() { *_flag = false; }

    class Guard
    {
    public:
        explicit Guard(std::shared_ptr<bool> flag) : _flag(std::move(flag)) {}
        bool alive() const { return *_flag; }
        explicit operator bool() const { return alive(); }

    private:
        std::shared_ptr<bool> _flag;
    };

    Guard guard() const { return Guard(_flag); }

private:
    std::shared_ptr<bool> _flag;
};

} // namespace core

// Awaits `expr` and leaves the coroutine when `guard` no longer holds afterwards.
#define CO_AWAIT_ALIVE(guard, expr)                                                                \
    co_await (expr);                                                                               \
    if (!(guard))                                                                                  \
        co_return;
