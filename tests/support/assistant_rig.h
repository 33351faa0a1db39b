/*
 * Registers the assistant's clients, hub and fakes in the locator, then builds a narrow window
 * whose overlay can show the transcript excerpt dialog. HTTP and hub use the same token and the
 * same virtual clock. Tests steer the server's assistant with control() and event(), which send
 * ordinary POST requests through the registered ApiService. The accessors look services up in the
 * locator on each call, so they need a live rig.
 */
#pragma once

// The AI assistant's services against an in-process stand-in back-end over
// loopback: the REST clients, the notes hub, a recording clipboard and a page
// stack whose pages are empty widgets, registered in the locator.

#include "core/app_lifecycle.h"
#include "core/overlay_host.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/dialogs/transcript_excerpt_dialog.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "dev_store.h"
#include "fakes/fake_scheduler.h"
#include "notes_hub.h"
#include "platform/clipboard.h"
#include "platform/network_transport.h"
#include "services/assistant/consultas_api_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace testing_support {

// Keeps each copied text in order, so a test can check how often something was copied as well as
// what.
struct RecordingClipboard : Clipboard {
    void setText(const QString &text) override { texts.append(text); }
    QStringList texts;
};

// The token is taken by value so that the coroutine frame owns it; a reference could dangle once
// the caller's string is gone.
inline core::Task<std::optional<QString>> assistantToken(QString token)
{
    co_return token;
}

struct AssistantRig {
    // The demo patient the assistant has sessions of, and a second one.
    static QString martin() { return QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1001"); }
    static QString ana() { return QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002"); }
    // Takes a single digit: session(3) ends in "7003" and gives a last group of twelve characters,
    // while 10 would make it thirteen.
    static QString session(int i) { return QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c700%1").arg(i); }
    // The patient's sessions as the stand-in keeps them (test recordings aside).
    // The patient's sessions as the record counts them: those held before
    // registering and every recorded one.
    int sessionsOf(const QString &paciente)
    {
        // Asks the store on each call, so changes made during a test are counted. An unknown
        // patient gives 0, the same as one without sessions.
        const std::optional<DevPaciente> found = server.store().pacienteById(paciente);
        return found ? server.store().sessionsHeld(*found) : 0;
    }

    // Must stay above wire, which takes a reference to it while it is being initialised.
    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport wire{time};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QStackedWidget *stack = nullptr;
    // The hub service gets the address of this member, so the destructor resets the locator before
    // the members are destroyed.
    core::AppLifecycle lifecycle;
    RecordingClipboard *clipboard = nullptr;

    AssistantRig()
    {
        if (server.listen() == 0)
            throw std::runtime_error("no server");
        devnotes::notesHub(server).setPingIntervalMs(0);
        const QString token = devAccessToken(server);
        auto &locator = core::locator();
        locator.reset();
        // Handed to the locator right after the interceptor is added; the services below still
        // refer to it through this pointer. It has to be registered because control() looks it up
        // there.
        auto *api = new ApiService(server.baseUrl(), wire, time, time);
        api->client().addInterceptor(std::make_unique<BearerInterceptor>(token));
        locator.replace<ApiService>(api);
        locator.replace<ConsultasApiService>(new ConsultasApiService(*api));
        locator.replace<SesionesApiService>(new SesionesApiService(*api));
        locator.replace<core::Scheduler>(new ForwardingScheduler(time));
        // The callback holds its own copy of the token and can be asked again, for instance on
        // another connection. The hub gets the rig's clock directly, not through the registered
        // scheduler.
        locator.replace<NotasHubService>(
            new NotasHubService(server.baseUrl(), [token] { return assistantToken(token); }, time, &lifecycle));
        clipboard = new RecordingClipboard;
        locator.replace<Clipboard>(clipboard);
        locator.replace<core::NavigationService>(new core::NavigationService);
        locator.replace<core::DialogService>(new core::DialogService);
        locator.replace<core::SnackbarService>(new core::SnackbarService);
        window->resize(420, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; adding it to the window's layout makes it a child of the
        // window.
        stack = new QStackedWidget;
        layout->addWidget(stack);
        auto *overlay = new core::OverlayHost(window.get(), &navigation());
        auto &dialogs = core::locator().get<core::DialogService>();
        dialogs.attach(overlay);
        // Only this dialog type gets a builder, so a test that opens another custom dialog has to
        // register one.
        QHash<int, core::DialogBuilder> builders;
        builders.insert(int(DialogType::transcriptExcerpt),
                        [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                            return new TranscriptExcerptDialog(request, std::move(completer));
                        });
        dialogs.registerCustomDialogBuilders(builders);
        navigation().attach(stack);
        window->show();
        // The overlay is not in the layout, so it is fitted by hand once the window is shown; a
        // later resize is not followed by this code.
        overlay->setGeometry(window->rect());
        // Path and arguments are ignored and the pages carry no name, so tests here cannot tell
        // pages apart by object name as they can with AppServices.
        navigation().setPageFactory([](const QString &, const QVariant &) { return new QWidget; });
        // Comes last because it is a real request: it needs the running server and the registered
        // ApiService. It sets the pace to 0 ms through the query.
        control("/dev/assistant/pace", {{QStringLiteral("ms"), QStringLiteral("0")}});
    }

    ~AssistantRig()
    {
        // The reverse of AgendaBackend: the services go first, so widget destructors run with an
        // empty locator. Deferred deletions are then flushed by hand, as no event loop follows.
        core::locator().reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    core::NavigationService &navigation() { return core::locator().get<core::NavigationService>(); }
    ConsultasApiService &consultas() { return core::locator().get<ConsultasApiService>(); }
    NotasHubService &hub() { return core::locator().get<NotasHubService>(); }

    // A test control of the stand-in's assistant ("/dev/assistant/...").
    void control(const QString &path, core::HttpParams query = {}, core::Json body = core::Json::object())
    {
        // Returns only after the server has answered, so the next line of a test already sees the
        // control applied.
        runSync(core::locator().get<ApiService>().client().post(path, body, query));
    }
    // Sends an object with the patient id, the target and its arguments. Only the POST is awaited,
    // not the arrival of the event at the hub client, so a test still has to wait for its effect.
    void event(const QString &pacienteId, const QString &target, core::Json arguments)
    {
        core::Json body = core::Json::object();
        body["pacienteId"] = pacienteId.toStdString();
        body["target"] = target.toStdString();
        body["arguments"] = std::move(arguments);
        control(QStringLiteral("/dev/assistant/event"), {}, body);
    }

    // The locator owns its scheduler; this one forwards to the rig's clock.
    struct ForwardingScheduler : core::Scheduler {
        explicit ForwardingScheduler(FakeScheduler &to) : to(to) {}
        // Times pass through unchanged, so timers started through the locator and those started on
        // the rig's clock fire in the same advance.
        core::Task<> sleep(qint64 ms) override { return to.sleep(ms); }
        core::TimerHandle once(qint64 ms, std::function<void()> fn) override { return to.once(ms, std::move(fn)); }
        core::TimerHandle every(qint64 ms, std::function<void()> fn) override { return to.every(ms, std::move(fn)); }
        // Refers to the rig's time member, which outlives this object because the destructor
        // resets the locator first.
        FakeScheduler &to;
    };
};

} // namespace testing_support
