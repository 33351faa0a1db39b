/*
 * Runs waits and timers on Qt's event loop with precise QTimers. once() and every() return a
 * handle that owns the timer, so a caller who drops the handle cancels the timer at once.
 */
#include "core/scheduler.h"

#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace core {

namespace {
class QtTimerImpl final : public TimerHandle::Impl
{
public:
    QtTimerImpl(qint64 ms, bool repeat, std::function<void()> fn) : _timer(new QTimer)
    {
        _timer->setSingleShot(!repeat);
        _timer->setTimerType(Qt::PreciseTimer);
        _timer->setInterval(std::chrono::milliseconds(ms));
        QObject::connect(_timer, &QTimer::timeout, _timer, [fn = std::move(fn)] { fn(); });
        _timer->start();
    }
    ~QtTimerImpl() override { cancel(); }

    void cancel() override
    {
        // TimerHandle::cancel() calls this and then destroys the object, whose destructor calls it
        // again; the second pass finds null.
        if (_timer) {
            _timer->stop();
            // Not a plain delete: the callback may cancel its own handle while this timer is still
            // emitting timeout.
            _timer->deleteLater();
            _timer = nullptr;
        }
    }
    bool isActive() const override { return _timer && _timer->isActive(); }

private:
    QPointer<QTimer> _timer;
};
} // namespace

Task<> QtScheduler::sleep(qint64 ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(std::chrono::milliseconds(ms));
    co_await timer;
}

TimerHandle QtScheduler::once(qint64 ms, std::function<void()> fn)
{
    return TimerHandle(std::make_unique<QtTimerImpl>(ms, false, std::move(fn)));
}

TimerHandle QtScheduler::every(qint64 ms, std::function<void()> fn)
{
    return TimerHandle(std::make_unique<QtTimerImpl>(ms, true, std::move(fn)));
}

Scheduler &defaultScheduler()
{
    static QtScheduler scheduler;
    return scheduler;
}

} // namespace core
