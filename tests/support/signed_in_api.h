#pragma once

// An API client signed in to an in-process stand-in back-end, for service
// tests that need a bearer token before the session service takes that job:
// the token is issued by the server for the chosen account and sent the way
// the session sends it.

#include "core/http_interceptor.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "services/api_service.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace testing_support {

class BearerForTests final : public core::HttpInterceptor
{
public:
    explicit BearerForTests(const QString *token) : _token(token) {}

    core::Task<core::HttpRequestStep> onRequest(core::HttpRequest request) override
    {
        if (!_token->isEmpty())
            request.headers.set("Authorization", "Bearer " + _token->toUtf8());
        co_return core::HttpRequestStep::next(std::move(request));
    }

private:
    const QString *_token;
};

struct SignedInApi {
    SignedInApi()
    {
        if (server.listen() == 0)
            throw std::runtime_error("the stand-in back-end could not listen");
        server.setClock([this] { return time.nowUtcMs(); });
        wire = std::make_unique<platform::NetworkTransport>(time);
        api = std::make_unique<ApiService>(server.baseUrl(), *wire, time, time);
        api->client().addInterceptor(std::make_unique<BearerForTests>(&accessToken));
    }

    // Signs in as the account with this e-mail (a seeded demo account or one
    // the test added).
    void signIn(const QString &email)
    {
        const auto user = server.store().userBySignInName(email);
        if (!user)
            throw std::runtime_error("no such demo account");
        const QStringList scopes = {"openid", "offline_access", "email", "profile", "roles", "Mivano"};
        accessToken = server.tokens()
                          .issue(*user, QStringLiteral("Mivano_App"), scopes, server.baseUrl().toString(),
                                 time.nowUtcMs())
                          .accessToken;
    }

    FakeScheduler time;
    DevServer server;
    std::unique_ptr<platform::NetworkTransport> wire;
    std::unique_ptr<ApiService> api;
    QString accessToken;
};

} // namespace testing_support
