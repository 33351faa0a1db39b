/*
 * Sends the hub's negotiate POST over a borrowed core::Transport and translates between the two
 * sides: headers and time limit into a TransportRequest, the reply into status and body, and an
 * HttpFailure into a HubError. The transport is held by reference and must outlive this client.
 */
#include "platform/transport_hub_negotiate_client.h"

#include "core/http_failure.h"
#include "core/http_transport.h"
#include "platform/hub_error.h"

namespace platform {

TransportHubNegotiateClient::TransportHubNegotiateClient(core::Transport &transport, core::Scheduler &scheduler)
    : HubNegotiateClient(scheduler), _transport(transport)
{
}

core::Task<HubNegotiateClient::Reply> TransportHubNegotiateClient::post(QUrl url, Headers headers, qint64 timeoutMs)
{
    core::TransportRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = url;
    request.headers.set(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain;charset=UTF-8"));
    for (const auto &header : headers)
        request.headers.set(header.first, header.second);
    // The one limit is set for connecting, sending and receiving separately; it is not a budget
    // shared by the three.
    request.timeouts.connectMs = timeoutMs;
    request.timeouts.sendMs = timeoutMs;
    request.timeouts.receiveMs = timeoutMs;
    std::exception_ptr failure;
    try {
        const core::TransportReply reply = co_await _transport.send(request);
        Reply answer;
        // The status is passed on unjudged, so the caller must check it.
        answer.status = reply.status;
        answer.body = reply.body;
        co_return answer;
    } catch (const core::HttpFailure &error) {
        // Only these three kinds count as a timeout; any other HttpFailure becomes Negotiate.
        // Exceptions of other types pass through unchanged.
        const bool timedOut = error.kind() == core::HttpFailureKind::connectionTimeout
                              || error.kind() == core::HttpFailureKind::sendTimeout
                              || error.kind() == core::HttpFailureKind::receiveTimeout;
        // The failure's text names the kind and, at most, the address; the
        // token travels in a header and never appears in it.
        throw HubError(timedOut ? HubError::Kind::Timeout : HubError::Kind::Negotiate,
                       QStringLiteral("the negotiate request failed: ") + error.kindName());
    }
}

} // namespace platform
