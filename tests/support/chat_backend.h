#pragma once

// The chat's services against an in-process stand-in back-end over loopback,
// on virtual time, signed in as one account by a fixed bearer token: the REST
// client, the store and the hub connection, as the locator would make them.
// The stand-in's chat is seeded again at the virtual "now".

#include "core/app_lifecycle.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "dev_store.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "platform/transport_hub_negotiate_client.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_draft_store.h"
#include "services/chat/chat_realtime_service.h"
#include "services/chat/chat_state_service.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"

#include <memory>
#include <stdexcept>

namespace testing_support {

inline constexpr char chatWithMartin[] = "d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001";
inline constexpr char chatWithAna[] = "d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0002";
inline constexpr char chatWithFederico[] = "d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0003";
inline constexpr char chatWithCarolina[] = "d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0004";

struct ChatBackend {
    // One of the demo patient's reservations with the demo therapist, with no
    // conversation yet.
    QString patientReservationId()
    {
        const QList<DevReservation> mine = server.store().appointmentsOf(QString::fromLatin1(devdemo::patientId));
        if (mine.isEmpty())
            throw std::runtime_error("the demo patient has no reservation");
        return mine.first().id;
    }

    // The demo patient's next appointment with the demo therapist at the
    // tests' time: the one their single conversation is about.
    QString patientsNextReservationId()
    {
        std::optional<DevReservation> next;
        for (const DevReservation &appointment : server.store().appointmentsOf(QString::fromLatin1(devdemo::patientId)))
            if (appointment.status != 3 && appointment.status != 5 && appointment.endUtcMs() > time.nowUtcMs()
                && (!next || appointment.startUtcMs < next->startUtcMs))
                next = appointment;
        if (!next)
            throw std::runtime_error("the demo patient has no appointment ahead");
        return next->id;
    }

    // 12 March 2025, 13:00 UTC (10:00 in Montevideo), unless told otherwise.
    explicit ChatBackend(QString userId = QString::fromLatin1(devdemo::therapistId),
                         qint64 startMicros = 1'741'784'400'000'000LL)
        : time(startMicros), userId(std::move(userId))
    {
        if (server.listen() == 0)
            throw std::runtime_error("the stand-in back-end could not listen");
        server.setClock([this] { return time.nowUtcMs(); });
        // The practice at the tests' time, so the chat's appointments are its sessions.
        server.store().reset();
        server.chat().clear();
        server.chat().seed(server.store(), time.nowUtcMs());
        hub = server.hub(QStringLiteral("/signalr-hubs/chat"));
        hub->setPingIntervalMs(0);
        ClinicTime::setClock(&time);
        token = devAccessToken(server, this->userId);
        api = std::make_unique<ApiService>(server.baseUrl(), transport, time, time);
        api->client().addInterceptor(std::make_unique<BearerInterceptor>(token));
        chatApi = std::make_unique<ChatApiService>(*api, [this]() -> std::optional<QString> {
            if (signedOut)
                return std::nullopt;
            return this->userId;
        });
        state = std::make_unique<ChatStateService>(*chatApi, time, time);
        negotiator = std::make_shared<platform::TransportHubNegotiateClient>(transport, time);
        ChatRealtimeService::Session session;
        session.ensureSession = [this] { return hasSession(); };
        session.freshAccessToken = [this] { return accessToken(); };
        realtime = std::make_unique<ChatRealtimeService>(server.baseUrl(), session, *state, time, &lifecycle,
                                                         negotiator);
    }

    // Hands the chat's services to an emptied locator (with a navigation
    // service), as start-up would register them, for view-model and screen tests.
    void install()
    {
        core::ServiceLocator &locator = core::locator();
        locator.reset();
        chatApiRef = chatApi.get();
        stateRef = state.get();
        realtimeRef = realtime.get();
        locator.replace<ChatApiService>(chatApi.release());
        locator.replace<ChatStateService>(state.release());
        locator.replace<ChatRealtimeService>(realtime.release());
        locator.replace<core::NavigationService>(navigation = new core::NavigationService);
        locator.replace<ChatDraftStore>(drafts = new ChatDraftStore);
        installed = true;
    }
    ChatStateService &store() { return stateRef ? *stateRef : *state; }
    ChatRealtimeService &hubService() { return realtimeRef ? *realtimeRef : *realtime; }

    ~ChatBackend()
    {
        // Let requests and hub calls still on the wire finish while everything
        // they return to exists.
        store().setVisibleConversation(std::nullopt);
        try {
            runSync(hubService().disconnect(), 3000);
        } catch (...) {
        }
        spinUntil([] { return false; }, 60);
        if (installed)
            core::locator().reset();
        realtime.reset();
        state.reset();
        ClinicTime::setClock(nullptr);
    }

    core::Task<bool> hasSession() { co_return !signedOut && !hubDisabled; }
    core::Task<std::optional<QString>> accessToken()
    {
        ++tokenCalls;
        std::optional<QString> out;
        if (!signedOut)
            out = token;
        co_return out;
    }

    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport transport{time};
    QString userId;
    QString token;
    bool signedOut = false;
    // The hub never connects (tests that move virtual time by days).
    bool hubDisabled = false;
    int tokenCalls = 0;
    DevHub *hub = nullptr;
    core::AppLifecycle lifecycle;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<ChatApiService> chatApi;
    std::unique_ptr<ChatStateService> state;
    std::shared_ptr<platform::HubNegotiateClient> negotiator;
    std::unique_ptr<ChatRealtimeService> realtime;
    bool installed = false;
    ChatApiService *chatApiRef = nullptr;
    ChatStateService *stateRef = nullptr;
    ChatRealtimeService *realtimeRef = nullptr;
    core::NavigationService *navigation = nullptr;
    ChatDraftStore *drafts = nullptr;
};

} // namespace testing_support
