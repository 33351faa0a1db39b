#pragma once

// Puts a fixed bearer token on every request, for service tests that talk to
// the stand-in back-end without the session's own token handling.

#include "core/http_interceptor.h"

#include <QString>

namespace testing_support {

class BearerInterceptor final : public core::HttpInterceptor
{
public:
    explicit BearerInterceptor(QString token) : _token(std::move(token)) {}

    core::Task<core::HttpRequestStep> onRequest(core::HttpRequest request) override
    {
        request.headers.set("Authorization", "Bearer " + _token.toUtf8());
        co_return core::HttpRequestStep::next(std::move(request));
    }

private:
    QString _token;
};

} // namespace testing_support
