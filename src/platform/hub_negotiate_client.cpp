/*
 * Sends the negotiate POST as a coroutine that waits on one completion, whichever way the request
 * ends. A finished reply, a time-out and a deleted reply all wake the same wait. What happened is
 * then read from the reply pointer, the time-out flag and the HTTP status, in that order.
 */
#include "platform/hub_negotiate_client.h"

#include "core/completion.h"
#include "platform/hub_error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace platform {

HubNegotiateClient::HubNegotiateClient(core::Scheduler &scheduler)
    : _scheduler(scheduler)
{
}

HubNegotiateClient::~HubNegotiateClient() = default;

core::Task<HubNegotiateClient::Reply> HubNegotiateClient::post(QUrl url, Headers headers, qint64 timeoutMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    // A guarded pointer: the access manager deletes its replies when it goes
    // away with the connection, possibly while this request waits.
    if (!_network)
        _network = std::make_unique<QNetworkAccessManager>();
    const QPointer<QNetworkReply> reply = _network->post(request, QByteArray());
    core::Completion<bool> finished;
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished]() mutable { finished.complete(true); });
    // Deletion need not be preceded by finished; without this the coroutine could wait forever.
    QObject::connect(reply, &QObject::destroyed, [finished]() mutable { finished.complete(false); });
    auto timedOut = std::make_shared<bool>(false);
    core::TimerHandle timer;
    // Zero or a negative value sets no timer here.
    if (timeoutMs > 0) {
        timer = _scheduler.once(timeoutMs, [timedOut, reply] {
            *timedOut = true;
            if (reply)
                reply->abort();
        });
    }

    // After this wait only locals are used, as the client may be gone.
    co_await finished.result();
    timer.cancel();
    if (!reply)
        throw HubError(HubError::Kind::Closed, QStringLiteral("the negotiate request was abandoned"));
    // Deferred because this code may be running inside the reply's own finished signal.
    reply->deleteLater();

    // Tested before the status, since an aborted reply would otherwise pass for a Negotiate
    // failure or a complete answer.
    if (*timedOut)
        throw HubError(HubError::Kind::Timeout, QStringLiteral("the negotiate request timed out"));
    // Any HTTP status counts as an answer: a 404 is returned, not thrown.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer: refused, unreachable, reset. Qt's text may name the
        // address, never a token (negotiation sends it in a header).
        throw HubError(HubError::Kind::Negotiate, reply->errorString());
    }
    Reply answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

} // namespace platform
