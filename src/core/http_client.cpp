/*
 * Sends HTTP requests through a chain of interceptors and turns the replies into responses or
 * HttpFailure exceptions. The verb helpers build a request and call send, which ties it to the
 * current session. From there sendThroughChain adds the default headers and runs the request
 * hooks, dispatch converts the request for the transport and decodes the reply, and the response
 * or error hooks run last. Hooks of each kind run in the order the interceptors were added. Where
 * a coroutine touches the client again after a co_await, ensureAlive comes first, since the client
 * may be destroyed while it is suspended.
 */
#include "core/http_client.h"

#include "core/owner_gone.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHttp, "halvora.http")

namespace core {

namespace {

bool isJsonContentType(const QByteArray &contentType)
{
    // Parameters are cut off first, so "Application/JSON; charset=utf-8" compares as
    // "application/json".
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || type.endsWith("+json") || type == "text/json";
}

bool isTextContentType(const QByteArray &contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    // A reply without a content type counts as text.
    return type.isEmpty() || type.startsWith("text/") || type == "application/x-www-form-urlencoded"
        || type.endsWith("+xml") || type == "application/xml" || type == "application/javascript";
}

QString pathForLog(const QUrl &url)
{
    // Query values are left out of the log line.
    return url.path(QUrl::FullyEncoded);
}

bool sessionEnded(const HttpRequest &request)
{
    // A request without a token belongs to no session, so it never counts as ended.
    return request.sessionToken && request.sessionToken->isCancelled();
}

HttpFailure sessionEndedFailure(const HttpRequest &request)
{
    HttpFailure failure(HttpFailureKind::cancel,
                        QStringLiteral("The account session this request was sent under has ended."));
    failure.setRequest(request);
    return failure;
}

} // namespace

// Transport and clock are held by reference and must outlive the client.
HttpClient::HttpClient(Options options, Transport &transport, const Clock &clock)
    : _options(std::move(options)), _transport(transport), _clock(clock)
{
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::unique_ptr<HttpInterceptor> interceptor)
{
    _interceptors.push_back(std::move(interceptor));
}

QUrl HttpClient::urlFor(const HttpRequest &request) const
{
    return UrlHelpers::join(_options.baseUrl, request.path, request.query);
}

HttpRequest HttpClient::prepared(HttpRequest request) const
{
    // Later layers win because set replaces: client defaults, then the body's type, then the
    // request's own headers. Preparing a re-sent request again therefore adds no duplicates.
    // Multipart bodies get no content type here.
    HttpHeaders headers = _options.defaultHeaders;
    if (std::holds_alternative<Json>(request.body))
        headers.set("Content-Type", "application/json");
    else if (std::holds_alternative<HttpForm>(request.body))
        headers.set("Content-Type", "application/x-www-form-urlencoded");
    else if (const auto *raw = std::get_if<HttpRawBody>(&request.body); raw && !raw->contentType.isEmpty())
        headers.set("Content-Type", raw->contentType);
    for (const auto &[name, value] : request.headers.entries())
        headers.set(name, value);
    request.headers = std::move(headers);
    return request;
}

TransportRequest HttpClient::toTransport(const HttpRequest &request) const
{
    TransportRequest out;
    out.method = request.method;
    out.url = urlFor(request);
    out.headers = request.headers;
    if (const auto *json = std::get_if<Json>(&request.body))
        out.body = dumpJson(*json);
    else if (const auto *form = std::get_if<HttpForm>(&request.body))
        out.body = UrlHelpers::encodeForm(form->fields);
    else if (const auto *raw = std::get_if<HttpRawBody>(&request.body))
        out.body = raw->bytes;
    else if (const auto *multipart = std::get_if<HttpMultipart>(&request.body))
        out.multipart = *multipart;
    // Each phase falls back on its own: with defaults 10/20/30 and a request that sets only
    // receiveMs to 60, the result is 10/20/60.
    out.timeouts = _options.timeouts;
    if (request.timeouts.connectMs)
        out.timeouts.connectMs = *request.timeouts.connectMs;
    if (request.timeouts.sendMs)
        out.timeouts.sendMs = *request.timeouts.sendMs;
    if (request.timeouts.receiveMs)
        out.timeouts.receiveMs = *request.timeouts.receiveMs;
    out.cancelToken = request.cancelToken;
    out.sessionToken = request.sessionToken;
    return out;
}

HttpResponse HttpClient::decode(const TransportReply &reply, bool *unreadableJson,
                               const std::function<void(QByteArray &)> &rewrite)
{
    if (unreadableJson)
        *unreadableJson = false;
    HttpResponse response;
    response.status = reply.status;
    response.headers = reply.headers;
    response.rawBody = reply.body;
    response.url = reply.url;
    // No body leaves response.body unset, which is not flagged as unreadable JSON, even under a
    // JSON content type.
    if (reply.body.isEmpty())
        return response;
    const QByteArray contentType = reply.headers.value("Content-Type");
    if (isJsonContentType(contentType)) {
        // Error bodies are parsed as received; rewriting covers 200 to 299 only.
        if (rewrite && reply.status >= 200 && reply.status <= 299) {
            QByteArray text = reply.body;
            rewrite(text);
            response.body = parseJsonDocument(text);
        } else {
            response.body = parseJsonDocument(reply.body);
        }
        if (!response.body) {
            // A body that claims to be JSON but is not stays readable as text.
            response.body = JsonDocument(Json(QString::fromUtf8(reply.body).toStdString()));
            if (unreadableJson)
                *unreadableJson = true;
        }
    } else if (isTextContentType(contentType)) {
        // A text body is one JSON string, and goes through the same rewrite.
        QByteArray text = dumpJson(Json(QString::fromUtf8(reply.body).toStdString()));
        if (rewrite && reply.status >= 200 && reply.status <= 299)
            rewrite(text);
        response.body = parseJsonDocument(text);
    }
    // Other types, an image for example, reach the caller only through rawBody.
    return response;
}

Task<HttpResponse> HttpClient::dispatch(HttpRequest request)
{
    TransportRequest wire = toTransport(request);
    const qint64 started = _clock.monotonicMs();
    const QString logPath = pathForLog(wire.url);
    std::optional<TransportReply> reply;
    std::optional<HttpFailure> failure;
    const AliveToken::Guard alive = _alive.guard();
    try {
        reply.emplace(co_await _transport.send(std::move(wire)));
    } catch (const HttpFailure &transportFailure) {
        failure.emplace(transportFailure);
    }
    // The client may have been destroyed during the await, so this comes before _clock and
    // _interceptors are touched, on the failed path too.
    ensureAlive(alive);
    const qint64 elapsed = _clock.monotonicMs() - started;
    if (failure) {
        qCDebug(lcHttp).noquote() << QString::fromLatin1(request.method) << logPath << "->" << failure->kindName()
                                  << QStringLiteral("(%1 ms)").arg(elapsed);
        failure->setRequest(std::move(request));
        throw *failure;
    }
    qCDebug(lcHttp).noquote() << QString::fromLatin1(request.method) << logPath << "->" << reply->status
                              << QStringLiteral("(%1 ms)").arg(elapsed);

    bool unreadableJson = false;
    const auto rewrite = [this](QByteArray &text) {
        for (const auto &interceptor : _interceptors)
            interceptor->rewriteJsonBody(text);
    };
    HttpResponse response = decode(*reply, &unreadableJson, rewrite);
    if (response.status < 200 || response.status > 299) {
        HttpFailure bad(HttpFailureKind::badResponse,
                        QStringLiteral("The request failed with status code %1.").arg(response.status), response);
        bad.setRequest(std::move(request));
        throw bad;
    }
    // Checked after the status, so broken JSON under a 502 is a badResponse, while under a 200 it
    // is unknown with the response attached, which isUnknownOutcome reads as possibly done when
    // the request was a change.
    if (unreadableJson) {
        HttpFailure unreadable(HttpFailureKind::unknown, QStringLiteral("The response body is not valid JSON."),
                               response);
        unreadable.setRequest(std::move(request));
        throw unreadable;
    }
    co_return response;
}

Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    // A token already set is kept, so a request that is sent again stays with its first session
    // instead of joining the current one.
    if (_sessionScope && !request.outlivesSession && !request.sessionToken)
        request.sessionToken = _sessionScope->current();
    if (sessionEnded(request))
        throw sessionEndedFailure(request);
    if (!request.sessionToken) {
        HttpResponse unbound = co_await sendThroughChain(std::move(request));
        co_return unbound;
    }

    // Whatever comes back for a session that ended meanwhile (an answer, a
    // refusal, a failure) belongs to nobody now: it ends as a cancel.
    const HttpRequest sent = request;
    std::optional<HttpResponse> response;
    try {
        response.emplace(co_await sendThroughChain(std::move(request)));
    } catch (const HttpFailure &) {
        // Only HttpFailure is turned into a cancel; exceptions of other types pass through even if
        // the session ended.
        if (sessionEnded(sent))
            throw sessionEndedFailure(sent);
        throw;
    }
    if (sessionEnded(sent))
        throw sessionEndedFailure(sent);
    co_return std::move(*response);
}

Task<HttpResponse> HttpClient::sendThroughChain(HttpRequest request)
{
    request = prepared(std::move(request));
    const AliveToken::Guard alive = _alive.guard();

    // Indexed rather than iterated, because the vector may grow while a hook is awaited.
    for (size_t i = 0; i < _interceptors.size(); ++i) {
        HttpRequestStep step = co_await _interceptors[i]->onRequest(request);
        ensureAlive(alive);
        switch (step.kind) {
        case HttpRequestStep::Kind::next:
            request = std::move(*step.request);
            break;
        case HttpRequestStep::Kind::resolve:
            // Answers without the wire: later request hooks and all response hooks are skipped.
            co_return std::move(*step.response);
        case HttpRequestStep::Kind::reject:
            // An empty path marks a failure that has no request yet; one already attached is kept.
            if (step.failure->request().path.isEmpty())
                step.failure->setRequest(request);
            // Thrown past the error hooks, straight to send.
            throw *step.failure;
        }
    }

    // A request that waited in the chain (for a refresh) past the end of its
    // session never goes out, with whatever bearer is held by then.
    if (sessionEnded(request))
        throw sessionEndedFailure(request);
    // co_await is not allowed inside a catch handler, so the failure is stored and the error hooks
    // run further down. Other exception types skip those hooks.
    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;
    try {
        response.emplace(co_await dispatch(request));
    } catch (const HttpFailure &dispatchFailure) {
        failure.emplace(dispatchFailure);
    }
    ensureAlive(alive);

    if (response) {
        for (size_t i = 0; i < _interceptors.size(); ++i) {
            HttpResponseStep step = co_await _interceptors[i]->onResponse(std::move(*response), request);
            ensureAlive(alive);
            // Rejecting here ends the request at once: neither the later response hooks nor the
            // error hooks see it.
            if (step.kind == HttpResponseStep::Kind::reject) {
                if (step.failure->request().path.isEmpty())
                    step.failure->setRequest(request);
                throw *step.failure;
            }
            response = std::move(step.response);
        }
        co_return std::move(*response);
    }

    // Each hook gets the failure as the previous one left it. With three interceptors, a resolve
    // from the second makes the request succeed; the third's onError and this pass's response
    // hooks are skipped.
    for (size_t i = 0; i < _interceptors.size(); ++i) {
        HttpErrorStep step = co_await _interceptors[i]->onError(std::move(*failure));
        ensureAlive(alive);
        switch (step.kind) {
        case HttpErrorStep::Kind::next:
            failure = std::move(step.failure);
            break;
        case HttpErrorStep::Kind::resolve:
            co_return std::move(*step.response);
        case HttpErrorStep::Kind::reject:
            throw *step.failure;
        }
    }
    // Reached when every hook passed the failure on, or there are no hooks.
    throw *failure;
}

namespace {
// Leaves headers, time-outs and session token at their defaults; send supplies the token and the
// client's fixed headers.
HttpRequest requestOf(const char *method, QString path, HttpRequestBody body, HttpParams query)
{
    HttpRequest request;
    request.method = method;
    request.path = std::move(path);
    request.body = std::move(body);
    request.query = std::move(query);
    return request;
}
} // namespace

Task<HttpResponse> HttpClient::get(QString path, HttpParams query)
{
    // No co_await here: the task from send is returned as it is, as in the other verb helpers.
    return send(requestOf("GET", std::move(path), {}, std::move(query)));
}

Task<HttpResponse> HttpClient::post(QString path, HttpRequestBody body, HttpParams query)
{
    return send(requestOf("POST", std::move(path), std::move(body), std::move(query)));
}

Task<HttpResponse> HttpClient::put(QString path, HttpRequestBody body, HttpParams query)
{
    return send(requestOf("PUT", std::move(path), std::move(body), std::move(query)));
}

Task<HttpResponse> HttpClient::patch(QString path, HttpRequestBody body, HttpParams query)
{
    return send(requestOf("PATCH", std::move(path), std::move(body), std::move(query)));
}

Task<HttpResponse> HttpClient::del(QString path, HttpRequestBody body, HttpParams query)
{
    return send(requestOf("DELETE", std::move(path), std::move(body), std::move(query)));
}

} // namespace core
