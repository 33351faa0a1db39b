#pragma once

// The session service against an in-process stand-in back-end over loopback,
// on virtual time, with the token pair in a fake store. For tests of the
// sign-in flows, the privacy lock's proofs and the screens that sign in.

#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_store.h"
#include "platform/network_transport.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "support/run_sync.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <memory>
#include <stdexcept>

namespace testing_support {

struct AuthBackend {
    // `configure` may fill the providers' collaborators before the session is made.
    explicit AuthBackend(std::function<void(AuthService::Dependencies &)> configure = {})
    {
        if (server.listen() == 0)
            throw std::runtime_error("the stand-in back-end could not listen");
        server.setClock([this] { return time.nowUtcMs(); });
        api = std::make_unique<ApiService>(server.baseUrl(), transport, time, time);
        AuthService::Dependencies deps;
        deps.api = api.get();
        deps.storage = &storage;
        deps.scheduler = &time;
        deps.clock = &time;
        deps.clearStackAndShow = [this](const QString &path) { shown.append(path); };
        if (configure)
            configure(deps);
        auth = std::make_unique<AuthService>(deps);
    }

    void signIn(const char *email, const char *password = devdemo::password)
    {
        runSync(auth->loginWithPassword(QString::fromLatin1(email), QString::fromLatin1(password)));
    }

    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport transport{time};
    std::unique_ptr<ApiService> api;
    FakeSecureStore storage{&time};
    QStringList shown;
    std::unique_ptr<AuthService> auth;
};

} // namespace testing_support
