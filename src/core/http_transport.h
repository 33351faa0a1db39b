#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/http_cancel_token.h"
#include "core/http_headers.h"
#include "core/http_request.h"

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>

namespace core {

// A request ready for the wire: absolute URL, final headers in order, encoded
// body (or multipart parts, rebuilt for every send), resolved phase limits.
struct TransportRequest {
    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    std::optional<HttpMultipart> multipart;
    HttpTimeouts timeouts;
    std::shared_ptr<HttpCancelToken> cancelToken;
    // The account session's token: its end stops the request like a cancel.
    std::shared_ptr<HttpCancelToken> sessionToken;
};

// What came back, whatever the status: the client decides what is a failure.
struct TransportReply {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QUrl url;
};

// The wire under `HttpClient`. The product sends through QNetworkAccessManager;
// tests script replies. A reply with any status is a reply; only failures to get
// one (time-outs, refused or dropped connections, cancellation) throw, as an
// `HttpFailure` without response.
class APP_EXPORT Transport
{
public:
    virtual ~Transport();
    virtual Task<TransportReply> send(TransportRequest request) = 0;
};

} // namespace core
