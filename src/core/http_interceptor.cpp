/*
 * The default hooks pass each request, response and failure on unchanged and leave JSON text
 * untouched, so a subclass overrides just the steps it wants to influence.
 */
#include "core/http_interceptor.h"

namespace core {

HttpInterceptor::~HttpInterceptor() = default;

Task<HttpRequestStep> HttpInterceptor::onRequest(HttpRequest request)
{
    co_return HttpRequestStep::next(std::move(request));
}

Task<HttpResponseStep> HttpInterceptor::onResponse(HttpResponse response, HttpRequest)
{
    co_return HttpResponseStep::next(std::move(response));
}

Task<HttpErrorStep> HttpInterceptor::onError(HttpFailure failure)
{
    co_return HttpErrorStep::next(std::move(failure));
}

void HttpInterceptor::rewriteJsonBody(QByteArray &) {}

} // namespace core
