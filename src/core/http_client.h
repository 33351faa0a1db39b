#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/http_failure.h"
#include "core/http_interceptor.h"
#include "core/http_request.h"
#include "core/http_response.h"
#include "core/http_transport.h"
#include "core/session_scope.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace core {

// Our HTTP client: a base URL, fixed headers, per-phase time-outs and an ordered
// chain of interceptors over a `Transport`. Any status outside 200 to 299
// (redirects included: they are never followed) fails with "badResponse" and the
// response attached. Re-sending a request from an interceptor (`send` again)
// runs the whole chain with the request's extra values.
class APP_EXPORT HttpClient
{
public:
    struct Options {
        QUrl baseUrl;                  // ends in "/"
        QByteArray defaultContentType; // documents the client's body type; bodies name their own
        HttpTimeouts timeouts;
        HttpHeaders defaultHeaders;    // sent first, in this order
    };

    HttpClient(Options options, Transport &transport, const Clock &clock);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    const Options &options() const { return _options; }
    void addInterceptor(std::unique_ptr<HttpInterceptor> interceptor);
    // The account sessions this client's requests belong to (none: requests
    // belong to no session). Every request sent takes the session at work,
    // unless it outlives sessions; once that session ends the request fails
    // with "cancel", whatever the server answers.
    void setSessionScope(SessionScope *scope) { _sessionScope = scope; }
    int interceptorCount() const { return int(_interceptors.size()); }

    // Runs the request through the whole chain. Throws `HttpFailure` for every
    // failure of the request; an interceptor's own error propagates unchanged.
    Task<HttpResponse> send(HttpRequest request);

    Task<HttpResponse> get(QString path, HttpParams query = {});
    Task<HttpResponse> post(QString path, HttpRequestBody body = {}, HttpParams query = {});
    Task<HttpResponse> put(QString path, HttpRequestBody body = {}, HttpParams query = {});
    Task<HttpResponse> patch(QString path, HttpRequestBody body = {}, HttpParams query = {});
    Task<HttpResponse> del(QString path, HttpRequestBody body = {}, HttpParams query = {});

    // The absolute URL of a request: the path under the base URL (one leading "/"
    // dropped, so "/connect/token" and "connect/token" meet) and the encoded query.
    QUrl urlFor(const HttpRequest &request) const;
    // The request with this client's fixed headers and its content type in place.
    HttpRequest prepared(HttpRequest request) const;

    // Turns a reply into a response: decodes the body by its content type. A body
    // that claims JSON but does not parse is kept as text and flagged. `rewrite`
    // may change the text of a successful JSON body before it is parsed
    // (`rawBody` keeps the bytes as received).
    static HttpResponse decode(const TransportReply &reply, bool *unreadableJson = nullptr,
                               const std::function<void(QByteArray &)> &rewrite = {});

private:
    Task<HttpResponse> sendThroughChain(HttpRequest request);
    Task<HttpResponse> dispatch(HttpRequest request);
    TransportRequest toTransport(const HttpRequest &request) const;

    Options _options;
    Transport &_transport;
    const Clock &_clock;
    std::vector<std::unique_ptr<HttpInterceptor>> _interceptors;
    SessionScope *_sessionScope = nullptr;
    // Requests still on the wire when the client is destroyed end with OwnerGone.
    AliveToken _alive;
};

} // namespace core
