#pragma once

// The patient side's intake against an in-process stand-in back-end over
// loopback, on virtual time pinned to Monday 14 December 2026, 10:00 in
// Montevideo (13:00 UTC), with the device in the same zone unless a test moves
// it. A patient signs in with a password; the booking flow, the booking
// client, the navigation with the route table and a window that receives the
// pages are those the program registers.

#include "app/app_router.h"
#include "core/bool_notifier.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "dev_server.h"
#include "dev_store.h"
#include "fakes/fake_device_zone.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_store.h"
#include "platform/network_transport.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"

#include <QCoreApplication>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace testing_support {

inline constexpr qint64 intakePinnedMicros = 1'797'253'200'000'000LL; // 2026-12-14T13:00:00Z

struct IntakeRig {
    explicit IntakeRig(qint64 startMicros = intakePinnedMicros, QSize windowSize = QSize(1280, 800))
        : time(startMicros), deviceZone("America/Montevideo")
    {
        if (server.listen() == 0)
            throw std::runtime_error("the stand-in back-end could not listen");
        server.setClock([this] { return time.nowUtcMs(); });
        ClinicTime::ensureInitialized();
        ClinicTime::setTimeZoneId(QStringLiteral("America/Montevideo"));
        ClinicTime::setClock(&time);
        ClinicTime::setDeviceZone(&deviceZone);
        ClinicTime::preferDeviceLocal().setValue(false);

        auto &locator = core::locator();
        locator.reset();
        locator.replace<core::Clock>(new ClockView(time));
        locator.replace<core::NavigationService>(navigation = new core::NavigationService);
        locator.replace<core::DialogService>(new core::DialogService);
        locator.replace<ApiService>(api = new ApiService(server.baseUrl(), transport, time, time));
        AuthService::Dependencies deps;
        deps.api = api;
        deps.storage = &storage;
        deps.scheduler = &time;
        deps.clock = &time;
        deps.clearStackAndShow = [](const QString &) {};
        locator.replace<AuthService>(auth = new AuthService(deps));
        locator.replace<BookingFlowService>(flow = new BookingFlowService(time));
        locator.replace<BookingApiService>(booking = new BookingApiService(*api));

        window = std::make_unique<QWidget>();
        window->resize(windowSize);
        stack = new QStackedWidget(window.get());
        // The pages follow the window when a test resizes it.
        auto *windowLayout = new QVBoxLayout(window.get());
        windowLayout->setContentsMargins(0, 0, 0, 0);
        windowLayout->addWidget(stack);
        navigation->attach(stack);
        AppRouter().installOn(*navigation);
        // A page underneath, so the pages a test opens can be closed again.
        navigation->clearStackAndShow(QStringLiteral("/today-view"));
    }

    ~IntakeRig()
    {
        window.reset();
        core::locator().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClinicTime::preferDeviceLocal().setValue(false);
        ClinicTime::setClock(nullptr);
        ClinicTime::setDeviceZone(nullptr);
    }

    void signIn(const char *email)
    {
        runSync(auth->loginWithPassword(QString::fromLatin1(email), QString::fromLatin1(devdemo::password)));
    }

    // Signed in as a patient who opened Lucía's intake link: the flow holds
    // her, her form and the slug, as the welcome screen leaves it.
    void openLuciasIntake(const char *email = devdemo::pendingIntakePatientEmail)
    {
        signIn(email);
        flow->slug = QString::fromLatin1(devdemo::professionalSlug);
        runSync(flow->loadPatientPortal(booking));
    }

    FakeScheduler time;
    FakeDeviceZone deviceZone;
    DevServer server;
    platform::NetworkTransport transport{time};
    FakeSecureStore storage{&time};
    ApiService *api = nullptr;
    AuthService *auth = nullptr;
    core::NavigationService *navigation = nullptr;
    BookingFlowService *flow = nullptr;
    BookingApiService *booking = nullptr;
    std::unique_ptr<QWidget> window;
    QStackedWidget *stack = nullptr;

private:
    class ClockView final : public core::Clock
    {
    public:
        explicit ClockView(const FakeScheduler &time) : _time(time) {}
        qint64 nowUtcMicros() const override { return _time.nowUtcMicros(); }
        qint64 monotonicMs() const override { return _time.monotonicMs(); }

    private:
        const FakeScheduler &_time;
    };
};

} // namespace testing_support
