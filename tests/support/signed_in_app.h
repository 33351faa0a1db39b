#pragma once

// The application's services as start-up registers them, against an
// in-process stand-in back-end over loopback, on virtual time: the session,
// the account-setup and booking calls, the booking flow, the post-sign-in
// router and the main window's navigation with the route table. Tests sign in
// as one of the stand-in's demo accounts.

#include "app/app_router.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_store.h"
#include "platform/network_transport.h"
#include "services/session/account_setup_api_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/post_auth_router.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QStackedWidget>

#include <memory>

namespace testing_support {

struct SignedInApp {
    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport transport{time};
    FakeSecureStore storage{&time};
    std::unique_ptr<QStackedWidget> stack = std::make_unique<QStackedWidget>();
    // What the session itself showed (its own way to the login screen).
    QStringList shownBySession;

    // `keyringPromptAtStart`: the keyring is locked when the program starts
    // and shows its unlock prompt until `storage.answerUnlockPrompt()`.
    explicit SignedInApp(bool keyringPromptAtStart = false)
    {
        storage.unlockPromptShown = keyringPromptAtStart;
        server.listen();
        server.setClock([this] { return time.nowUtcMs(); });
        auto &locator = core::locator();
        locator.reset();
        locator.replace<core::Clock>(new FakeClockView(time));
        locator.replace<core::NavigationService>(new core::NavigationService);
        // The sign-in screen the routing may show opens its dialogs through it.
        locator.replace<core::DialogService>(new core::DialogService);
        locator.replace<ApiService>(new ApiService(server.baseUrl(), transport, time, time));
        AuthService::Dependencies deps;
        deps.api = &locator.get<ApiService>();
        deps.storage = &storage;
        deps.scheduler = &time;
        deps.clock = &time;
        deps.clearStackAndShow = [this](const QString &path) { shownBySession.append(path); };
        locator.replace<AuthService>(new AuthService(deps));
        locator.replace<BookingFlowService>(new BookingFlowService(time));
        locator.replace<BookingApiService>(new BookingApiService(locator.get<ApiService>()));
        locator.replace<AccountSetupApiService>(new AccountSetupApiService(locator.get<ApiService>()));
        locator.registerLazySingleton<PostAuthRouter>([] { return new PostAuthRouter; });

        navigation().attach(stack.get());
        AppRouter().installOn(navigation());
    }

    ~SignedInApp()
    {
        core::locator().reset();
        stack.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    core::NavigationService &navigation() { return core::locator().get<core::NavigationService>(); }
    AuthService &auth() { return core::locator().get<AuthService>(); }
    BookingFlowService &flow() { return core::locator().get<BookingFlowService>(); }
    PostAuthRouter &router() { return core::locator().get<PostAuthRouter>(); }
    AccountSetupApiService &accountSetup() { return core::locator().get<AccountSetupApiService>(); }
    BookingApiService &booking() { return core::locator().get<BookingApiService>(); }

    void signIn(const QString &email)
    {
        runSync(auth().loginWithPassword(email, QString::fromLatin1(devdemo::password)));
    }

    int refreshCount() const
    {
        int count = 0;
        for (const DevRequest &request : server.requestsTo("/connect/token"))
            if (request.formValue(QStringLiteral("grant_type")) == QStringLiteral("refresh_token"))
                ++count;
        return count;
    }

private:
    // The locator owns what it holds; the scheduler's clock stays the test's.
    class FakeClockView final : public core::Clock
    {
    public:
        explicit FakeClockView(const FakeScheduler &time) : _time(time) {}
        qint64 nowUtcMicros() const override { return _time.nowUtcMicros(); }
        qint64 monotonicMs() const override { return _time.monotonicMs(); }

    private:
        const FakeScheduler &_time;
    };
};

} // namespace testing_support
