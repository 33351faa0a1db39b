#pragma once

// Test-only helpers that wait for a coroutine in a local event loop. Product
// code never does this.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>

namespace testing_support {

template<typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template<>
struct Outcome<void> {
    bool done = false;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T> *out)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Processes events until `done()` holds or `timeoutMs` passes; false on time-out.
template<typename Pred>
bool spinUntil(Pred done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

template<typename T>
QCoro::Task<> captureShared(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    co_await capture(std::move(task), out.get());
}

// How much longer a task may take in a build with the address sanitizer: the
// instrumented program is several times slower, and its suite runs eight at a
// time. The time-out only stops a task that hangs; nothing is judged by it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kRunSyncSlowdown = 5;
#else
inline constexpr int kRunSyncSlowdown = 1;
#endif

// Runs the task to its end; rethrows its exception. Fails (throws) after the
// time-out (longer under the sanitizers).
template<typename T>
T runSync(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto out = std::make_shared<Outcome<T>>();
    // The task owns its outcome too: one that outlives its time-out (a slow
    // machine) still has somewhere to write when it ends, after the test has
    // moved on.
    captureShared(std::move(task), out);
    if (!spinUntil([&] { return out->done; }, timeoutMs * kRunSyncSlowdown))
        throw std::runtime_error("runSync: the task did not finish in time");
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out->value);
}

// Starts a task and lets the test look at it while it is still running. The
// outcome stays alive while the task runs, even when the test has moved on.
template<typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    captureShared(std::move(task), out);
    return out;
}

} // namespace testing_support
