#pragma once

#include "app_export.h"
#include "core/async.h"

#include <functional>
#include <memory>

namespace core {

// A running timer. Destroying the handle (or calling cancel) stops it; a handle
// that was never started is empty.
class APP_EXPORT TimerHandle
{
public:
    class Impl
    {
    public:
        virtual ~Impl() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
    TimerHandle(TimerHandle &&) noexcept = default;
    TimerHandle &operator=(TimerHandle &&other) noexcept
    {
        cancel();
        _impl = std::move(other._impl);
        return *this;
    }
    ~TimerHandle() { cancel(); }

    void cancel()
    {
        if (_impl)
            _impl->cancel();
        _impl.reset();
    }
    bool isActive() const { return _impl && _impl->isActive(); }

private:
    std::unique_ptr<Impl> _impl;
};

// Every wait and timer of the application goes through here, so tests can run
// polls, debounces, watchdogs and back-offs on virtual time.
class APP_EXPORT Scheduler
{
public:
    virtual ~Scheduler() = default;
    // Completes after `ms` milliseconds (0 = on the next turn of the event loop).
    virtual Task<> sleep(qint64 ms) = 0;
    // Calls `fn` once after `ms` milliseconds unless the handle is cancelled first.
    virtual TimerHandle once(qint64 ms, std::function<void()> fn) = 0;
    // Calls `fn` every `ms` milliseconds until the handle is cancelled.
    virtual TimerHandle every(qint64 ms, std::function<void()> fn) = 0;
};

class APP_EXPORT QtScheduler final : public Scheduler
{
public:
    Task<> sleep(qint64 ms) override;
    TimerHandle once(qint64 ms, std::function<void()> fn) override;
    TimerHandle every(qint64 ms, std::function<void()> fn) override;
};

// The process-wide scheduler on real time, for services built without one.
APP_EXPORT Scheduler &defaultScheduler();

} // namespace core
