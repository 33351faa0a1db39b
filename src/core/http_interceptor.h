#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/http_failure.h"
#include "core/http_request.h"
#include "core/http_response.h"

#include <optional>

namespace core {

// What a request handler decided: send the (possibly changed) request on to the
// next interceptor, answer it without sending (the caller sees success), or
// reject it with a failure (the caller sees that failure; later error handlers
// are skipped).
struct HttpRequestStep {
    enum class Kind { next, resolve, reject };
    Kind kind = Kind::next;
    std::optional<HttpRequest> request;
    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;

    static HttpRequestStep next(HttpRequest request) { return {Kind::next, std::move(request), {}, {}}; }
    static HttpRequestStep resolve(HttpResponse response) { return {Kind::resolve, {}, std::move(response), {}}; }
    static HttpRequestStep reject(HttpFailure failure) { return {Kind::reject, {}, {}, std::move(failure)}; }
};

// What a response handler decided: pass the (possibly changed) response on, or
// reject it with a failure that reaches the caller.
struct HttpResponseStep {
    enum class Kind { next, reject };
    Kind kind = Kind::next;
    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;

    static HttpResponseStep next(HttpResponse response) { return {Kind::next, std::move(response), {}}; }
    static HttpResponseStep reject(HttpFailure failure) { return {Kind::reject, {}, std::move(failure)}; }
};

// What an error handler decided: pass the failure on to the next error handler,
// resolve the call with a response (the caller sees success), or reject with a
// failure that reaches the caller at once.
struct HttpErrorStep {
    enum class Kind { next, resolve, reject };
    Kind kind = Kind::next;
    std::optional<HttpFailure> failure;
    std::optional<HttpResponse> response;

    static HttpErrorStep next(HttpFailure failure) { return {Kind::next, std::move(failure), {}}; }
    static HttpErrorStep resolve(HttpResponse response) { return {Kind::resolve, {}, std::move(response)}; }
    static HttpErrorStep reject(HttpFailure failure) { return {Kind::reject, std::move(failure), {}}; }
};

// One link of a client's chain. Links run in the order they were added, for
// requests, responses and failures alike. A handler that throws anything else
// than a step ends the call with that error.
class APP_EXPORT HttpInterceptor
{
public:
    virtual ~HttpInterceptor();

    virtual Task<HttpRequestStep> onRequest(HttpRequest request);
    virtual Task<HttpResponseStep> onResponse(HttpResponse response, HttpRequest request);
    virtual Task<HttpErrorStep> onError(HttpFailure failure);
    // The text of a successful JSON answer before it is parsed; a link may
    // rewrite it. Runs before every response handler, in link order.
    virtual void rewriteJsonBody(QByteArray &text);
};

} // namespace core
