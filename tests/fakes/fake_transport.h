#pragma once

#include "core/http_failure.h"
#include "core/http_transport.h"
#include "fakes/fake_scheduler.h"

#include <QList>

#include <functional>
#include <optional>

// A scripted wire: records every request and answers from a responder, after an
// optional delay on virtual time.
class FakeTransport final : public core::Transport
{
public:
    struct Reply {
        int status = 200;
        core::HttpHeaders headers;
        QByteArray body;
        std::optional<core::HttpFailureKind> failure; // a wire failure instead of a reply
        QString failureMessage;
        qint64 delayMs = 0;

        static Reply json(int status, const core::Json &body);
        static Reply text(int status, const QByteArray &body);
        static Reply empty(int status);
        static Reply failed(core::HttpFailureKind kind, QString message = {});
        Reply &withHeader(const QByteArray &name, const QByteArray &value);
        Reply &after(qint64 ms);
    };
    using Responder = std::function<Reply(const core::TransportRequest &request, int index)>;

    explicit FakeTransport(FakeScheduler *scheduler = nullptr) : _scheduler(scheduler) {}

    void setResponder(Responder responder) { _responder = std::move(responder); }
    // Replies used in order when no responder is set; 200 with no body afterwards.
    void enqueue(Reply reply) { _queue.append(std::move(reply)); }

    core::Task<core::TransportReply> send(core::TransportRequest request) override;

    const QList<core::TransportRequest> &requests() const { return _requests; }
    // Virtual time at which each request reached the wire.
    const QList<qint64> &sentAt() const { return _sentAt; }
    int count() const { return int(_requests.size()); }
    int countPath(const QString &path) const;
    void clear()
    {
        _requests.clear();
        _sentAt.clear();
    }

private:
    FakeScheduler *_scheduler;
    Responder _responder;
    QList<Reply> _queue;
    QList<core::TransportRequest> _requests;
    QList<qint64> _sentAt;
};
