/*
 * Moves one request forward through its phases while a single timer holds the current phase's
 * limit. A run begins with start or queue, wire events then advance it, and finish or an expiry
 * ends it in done, after which further wire events change nothing.
 */
#include "core/http_phase_timer.h"

namespace core {

HttpPhaseTimer::HttpPhaseTimer(Scheduler &scheduler, HttpTimeouts limits, std::function<void(HttpFailureKind)> onExpired)
    : _scheduler(scheduler), _limits(limits), _onExpired(std::move(onExpired))
{
}

void HttpPhaseTimer::start(bool hasBody)
{
    _hasBody = hasBody;
    _phase = Phase::connect;
    arm(_limits.connectMs, HttpFailureKind::connectionTimeout);
}

void HttpPhaseTimer::queue(bool hasBody)
{
    _hasBody = hasBody;
    _phase = Phase::queued;
    _timer.cancel();
}

void HttpPhaseTimer::connecting()
{
    // Already connecting (timed from the start) or further on: nothing restarts.
    if (_phase != Phase::queued)
        return;
    _phase = Phase::connect;
    arm(_limits.connectMs, HttpFailureKind::connectionTimeout);
}

void HttpPhaseTimer::uploadProgress(qint64 sent, qint64 total)
{
    // A late upload event must not pull a request back from receive to send, and zero bytes sent
    // do not prove that the connection is up.
    if (_phase == Phase::done || _phase == Phase::receive || sent <= 0)
        return;
    if (total > 0 && sent >= total) {
        enterReceive();
        return;
    }
    _phase = Phase::send;
    arm(_limits.sendMs, HttpFailureKind::sendTimeout);
}

void HttpPhaseTimer::requestSent()
{
    // The head is out; a body may still be on its way.
    if (_phase != Phase::connect && _phase != Phase::queued)
        return;
    if (!_hasBody) {
        enterReceive();
        return;
    }
    _phase = Phase::send;
    arm(_limits.sendMs, HttpFailureKind::sendTimeout);
}

void HttpPhaseTimer::responseActivity()
{
    if (_phase == Phase::done)
        return;
    enterReceive();
}

void HttpPhaseTimer::finish()
{
    _phase = Phase::done;
    _timer.cancel();
}

void HttpPhaseTimer::enterReceive()
{
    _phase = Phase::receive;
    arm(_limits.receiveMs, HttpFailureKind::receiveTimeout);
}

void HttpPhaseTimer::arm(qint64 ms, HttpFailureKind kind)
{
    // Cancelling before the limit check matters: a phase without a limit must also stop the timer
    // of the phase before it.
    _timer.cancel();
    if (ms <= 0)
        return;
    _timer = _scheduler.once(ms, [this, kind] {
        if (_phase == Phase::done || _expired)
            return;
        // The outcome is stored before the callback runs, so a handler that reads expired or phase
        // already sees it.
        _expired = kind;
        _phase = Phase::done;
        if (_onExpired)
            _onExpired(kind);
    });
}

} // namespace core
