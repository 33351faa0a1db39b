#pragma once

// The session service against the stand-in over loopback, on virtual time,
// with a keyring and preferences of its own: what the session suites share.

#include "config/flavor.h"
#include "core/service_locator.h"
#include "dev_server.h"
#include "fakes/fake_preferences.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_store.h"
#include "firebase/firebase_app.h"
#include "platform/network_transport.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "support/run_sync.h"

#include <exception>
#include <memory>

namespace auth_service_test {

using testing_support::runSync;

// A suite runs as the product; each case leaves no service or Firebase app behind.
inline void runAsTheProduct()
{
    if (!F::isSet())
        F::setAppFlavor(Flavor::prod);
}

inline void forgetTheCaseServices()
{
    core::locator().reset();
    FirebaseApp::deleteAllForTests();
}

template<typename E>
inline QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("<another error>");
    }
}

// The application against the stand-in back-end over loopback, on virtual time.
struct Session {
    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport transport{time};
    std::unique_ptr<ApiService> api;
    FakeSecureStore storage{&time};
    // A real keyring in place of the fake one, when a suite has one.
    SecureStore *keyring = nullptr;
    // The program's preferences, which outlive a run as the keyring does.
    FakePreferences preferences;
    QStringList shown;
    QList<bool> sessionEvents;
    std::unique_ptr<AuthService> auth;

    Session()
    {
        server.listen();
        server.setClock([this] { return time.nowUtcMs(); });
        api = std::make_unique<ApiService>(server.baseUrl(), transport, time, time);
    }

    AuthService &make()
    {
        AuthService::Dependencies deps;
        deps.api = api.get();
        deps.storage = keyring ? keyring : static_cast<SecureStore *>(&storage);
        deps.scheduler = &time;
        deps.clock = &time;
        deps.clearStackAndShow = [this](const QString &path) { shown.append(path); };
        deps.preferences = &preferences;
        auth = std::make_unique<AuthService>(deps);
        auth->sessionListener = [this](bool hasSession) { sessionEvents.append(hasSession); };
        return *auth;
    }

    void signInTherapist()
    {
        runSync(auth->loginWithPassword(QString::fromLatin1(devdemo::therapistEmail), QString::fromLatin1(devdemo::password)));
    }

    int refreshCount() const
    {
        int n = 0;
        for (const DevRequest &r : server.requestsTo("/connect/token"))
            if (r.formValue(QStringLiteral("grant_type")) == QStringLiteral("refresh_token"))
                ++n;
        return n;
    }
};

} // namespace auth_service_test

using namespace auth_service_test;
