#pragma once

#include "app_export.h"
#include "core/http_failure.h"
#include "core/http_request.h"
#include "core/scheduler.h"

#include <functional>
#include <optional>

namespace core {

// Watches one request through its phases and fires when a phase runs over its
// limit. Queued: the request waits its turn behind others to the same server
// (the wire runs only so many at once); a slow but reachable server makes that
// wait long, so it has no limit of its own. Connect: from the moment the wire
// takes the request up (or from the start, when it cannot have to wait) until
// the request begins to go out (its head written, first upload progress, or
// first response data). Send: while a body
// goes out, the gaps between its progress events. Receive: from the whole
// request having gone out, restarted by every arriving piece of the response. One inactivity timer could
// not tell these apart, and the kind reaches user texts and the offline test.
class APP_EXPORT HttpPhaseTimer
{
public:
    enum class Phase { idle, queued, connect, send, receive, done };

    HttpPhaseTimer(Scheduler &scheduler, HttpTimeouts limits, std::function<void(HttpFailureKind)> onExpired);

    // The wire takes the request up at once: the connect limit starts now.
    void start(bool hasBody);
    // The wire may hold the request in its queue first: no limit runs until
    // `connecting` or the request starts to go out.
    void queue(bool hasBody);
    // The wire opens a connection for the request.
    void connecting();
    void uploadProgress(qint64 sent, qint64 total);
    void requestSent();
    void responseActivity(); // headers or body bytes arrived
    void finish();

    Phase phase() const { return _phase; }
    // The kind of the phase that ran over, once one has.
    std::optional<HttpFailureKind> expired() const { return _expired; }

private:
    void enterReceive();
    void arm(qint64 ms, HttpFailureKind kind);

    Scheduler &_scheduler;
    HttpTimeouts _limits;
    std::function<void(HttpFailureKind)> _onExpired;
    Phase _phase = Phase::idle;
    bool _hasBody = false;
    std::optional<HttpFailureKind> _expired;
    TimerHandle _timer;
};

} // namespace core
