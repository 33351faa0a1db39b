/*
 * Brings its parts up in order of need: the server, the clinic clock and zone, the HTTP client,
 * the services in the locator, and last the window with its stack and overlay. Server, clinic time
 * and HTTP client share one FakeScheduler, so advancing it moves them together. ClinicTime and the
 * locator are global, so two of these rigs must not be alive at once, and the destructor clears
 * what the constructor set.
 */
#pragma once

// The agenda's services against an in-process stand-in back-end over
// loopback, on virtual time pinned to Wednesday 11 March 2026, 10:20 in
// Montevideo (13:20 UTC), signed in as the demo therapist by a fixed bearer
// token, with the demo practice laid out around that week. A main window in
// miniature (page stack with the route table, overlay host) receives pages
// and dialogs, so tests read them by object name.

#include "app/app_router.h"
#include "app/dialog_ui.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "dev_server.h"
#include "dev_store.h"
#include "fakes/fake_device_zone.h"
#include "fakes/fake_preferences.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"

#include <QCoreApplication>
#include <QStackedWidget>

#include <memory>
#include <stdexcept>

namespace testing_support {

// In microseconds, while the server clock below is read in milliseconds. 1'773'235'200 seconds are
// 20523 days plus 48000 seconds, which is 13:20 UTC.
inline constexpr qint64 agendaPinnedMicros = 1'773'235'200'000'000LL; // 2026-03-11T13:20:00Z

struct AgendaBackend {
    explicit AgendaBackend(QSize windowSize = QSize(1280, 800), qint64 startMicros = agendaPinnedMicros)
        : time(startMicros), deviceZone("America/Montevideo")
    {
        // A result of 0 means failure. Throwing from the constructor skips the destructor, which
        // is harmless to the globals because none has been set yet.
        if (server.listen() == 0)
            throw std::runtime_error("the stand-in back-end could not listen");
        // The clock and the session counting mode are set before reset(), so the store is refilled
        // with both in place.
        server.setClock([this] { return time.nowUtcMs(); });
        server.store().setSessionsCountedFromToday(false);
        server.store().reset();
        ClinicTime::ensureInitialized();
        ClinicTime::setTimeZoneId(QStringLiteral("America/Montevideo"));
        // ClinicTime receives pointers to members of this rig, so the destructor has to withdraw
        // them before those members go.
        ClinicTime::setClock(&time);
        ClinicTime::setDeviceZone(&deviceZone);
        api = std::make_unique<ApiService>(server.baseUrl(), transport, time, time);
        api->client().addInterceptor(std::make_unique<BearerInterceptor>(devAccessToken(server)));

        core::ServiceLocator &locator = core::locator();
        // Drops whatever an earlier test left. ApiService itself is not registered here: the rig
        // owns it and the services take it by reference, so a lookup of ApiService in the locator
        // has nothing from this rig to return.
        locator.reset();
        locator.replace<core::NavigationService>(navigation = new core::NavigationService);
        locator.replace<core::DialogService>(dialogs = new core::DialogService);
        locator.replace<DesktopDialogService>(desktopDialogs = new DesktopDialogService);
        locator.replace<BookingApiService>(booking = new BookingApiService(*api));
        locator.replace<StaffAgendaService>(agenda = new StaffAgendaService(*booking));
        locator.replace<SesionesApiService>(sesiones = new SesionesApiService(*api));
        locator.replace<PacientesApiService>(pacientes = new PacientesApiService(*api));
        locator.replace<platform::Preferences>(preferences = new FakePreferences);

        window = std::make_unique<QWidget>();
        window->resize(windowSize);
        stack = new QStackedWidget(window.get());
        // The stack is placed by hand and no layout is installed, so resizing the window later
        // does not resize the pages.
        stack->setGeometry(QRect(QPoint(0, 0), windowSize));
        navigation->attach(stack);
        AppRouter().installOn(*navigation);
        host = new core::OverlayHost(window.get(), navigation);
        dialogs->attach(host);
        setupDialogUi();
        desktopDialogs->attach(host, navigation);
    }

    ~AgendaBackend()
    {
        // The condition never holds, so this spins for the full limit and lets pending work end
        // while services and window still exist. Then the pages go before the services they use,
        // deferred deletions are flushed by hand because no event loop will do it, and the clinic
        // clock is withdrawn last, since earlier steps may still read it.
        spinUntil([] { return false; }, 30);
        window.reset();
        core::locator().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClinicTime::setClock(nullptr);
        ClinicTime::setDeviceZone(nullptr);
    }

    // Shows the window (dialogs and panels only open in a shown window).
    void show()
    {
        window->show();
        navigation->clearStackAndShow(QStringLiteral("/today-view"));
    }

    // Searches the whole window, pages included, and returns null when nothing has that name.
    QWidget *overlay(const QString &name) const { return window->findChild<QWidget *>(name); }

    // Declared first because the transport, the API client and the server's clock callback all
    // refer to it, and members are destroyed in reverse order.
    FakeScheduler time;
    FakeDeviceZone deviceZone;
    DevServer server;
    platform::NetworkTransport transport{time};
    std::unique_ptr<ApiService> api;
    // This and the service pointers down to preferences refer to objects handed to the locator;
    // they are not deleted here and end with its reset.
    core::NavigationService *navigation = nullptr;
    core::DialogService *dialogs = nullptr;
    DesktopDialogService *desktopDialogs = nullptr;
    BookingApiService *booking = nullptr;
    StaffAgendaService *agenda = nullptr;
    SesionesApiService *sesiones = nullptr;
    PacientesApiService *pacientes = nullptr;
    FakePreferences *preferences = nullptr;
    std::unique_ptr<QWidget> window;
    // A child of window, so it is deleted with it.
    QStackedWidget *stack = nullptr;
    core::OverlayHost *host = nullptr;
};

} // namespace testing_support
