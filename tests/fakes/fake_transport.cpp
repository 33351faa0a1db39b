/*
 * Answers HTTP requests from a script. The Reply builders describe an answer or a wire failure,
 * and send records the request, picks a reply, waits out its delay and then throws or returns it.
 * Requests and their send times are appended together, so the same index fits both lists.
 */
#include "fakes/fake_transport.h"

FakeTransport::Reply FakeTransport::Reply::json(int status, const core::Json &body)
{
    Reply reply;
    reply.status = status;
    reply.headers.set("Content-Type", "application/json; charset=utf-8");
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

FakeTransport::Reply FakeTransport::Reply::text(int status, const QByteArray &body)
{
    Reply reply;
    reply.status = status;
    reply.headers.set("Content-Type", "text/plain; charset=utf-8");
    reply.body = body;
    return reply;
}

FakeTransport::Reply FakeTransport::Reply::empty(int status)
{
    Reply reply;
    reply.status = status;
    return reply;
}

FakeTransport::Reply FakeTransport::Reply::failed(core::HttpFailureKind kind, QString message)
{
    Reply reply;
    reply.failure = kind;
    reply.failureMessage = std::move(message);
    return reply;
}

// Returns the same reply so that settings chain, as in Reply::empty(204).after(50).
FakeTransport::Reply &FakeTransport::Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.set(name, value);
    return *this;
}

FakeTransport::Reply &FakeTransport::Reply::after(qint64 ms)
{
    delayMs = ms;
    return *this;
}

int FakeTransport::countPath(const QString &path) const
{
    int n = 0;
    // Compares the path alone, so "/a?x=1" counts for "/a".
    for (const auto &r : _requests)
        if (r.url.path() == path)
            ++n;
    return n;
}

core::Task<core::TransportReply> FakeTransport::send(core::TransportRequest request)
{
    // Zero-based position among the recorded requests; it restarts at 0 after clear.
    const int index = int(_requests.size());
    _requests.append(request);
    _sentAt.append(_scheduler ? _scheduler->now() : 0);

    Reply reply;
    // A responder takes precedence and leaves the queued replies unused.
    if (_responder)
        reply = _responder(request, index);
    else if (!_queue.isEmpty())
        reply = _queue.takeFirst();
    else
        reply = Reply::empty(200);

    // The delay comes before the failure check, so a wire failure can arrive late too; without a
    // scheduler the delay is skipped.
    if (reply.delayMs > 0 && _scheduler)
        co_await _scheduler->sleep(reply.delayMs);
    if (reply.failure)
        throw core::HttpFailure(*reply.failure, reply.failureMessage);

    core::TransportReply out;
    out.status = reply.status;
    out.headers = reply.headers;
    out.body = reply.body;
    out.url = request.url;
    co_return out;
}
