/*
 * A repeating timer starts probe coroutines until one succeeds, which stops the timer before
 * emitting, so a slot may call `awaitReturn` again.
 */
#include "core/connection_watch.h"

namespace core {

ConnectionWatch::ConnectionWatch(Probe probe, Scheduler &scheduler, QObject *parent)
    : QObject(parent), _probe(std::move(probe)), _scheduler(scheduler)
{
}

ConnectionWatch::~ConnectionWatch()
{
    _alive.kill();
    _timer.cancel();
}

void ConnectionWatch::awaitReturn()
{
    if (_timer.isActive() || !_probe)
        return;
    _timer = _scheduler.every(probeIntervalMs, [this] { _tick(); });
}

void ConnectionWatch::_tick()
{
    if (_probing)
        return;
    spawn(_probeOnce(), "ConnectionWatch.probe");
}

Task<> ConnectionWatch::_probeOnce()
{
    const AliveToken::Guard alive = _alive.guard();
    _probing = true;
    bool reached = false;
    try {
        Task<bool> probe = _probe();
        reached = co_await std::move(probe);
    } catch (...) {
        // A probe that throws counts as not reached, so the timer keeps trying.
        reached = false;
    }
    // The watch may be destroyed during the await, so no member is touched before this check.
    if (!alive)
        co_return;
    _probing = false;
    if (!reached || !_timer.isActive())
        co_return;
    _timer.cancel();
    emit returned();
}

} // namespace core

#include "moc_connection_watch.cpp"
