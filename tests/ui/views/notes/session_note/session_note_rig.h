/*
 * Runs the note's view model without any view, on real services against a local DevServer, so
 * tests can compare what the model holds with what the server stored and was asked. The usual path
 * is setUp, putNote, start and loaded; the test then edits through the model or sends hub
 * messages, and reads the outcome from the model's sections, the stored note or the server's
 * request list. makeModel can build a second model on the same services, which acts as another
 * copy of the program. tearDown destroys _model before the services it borrows.
 */
#pragma once

// The note page's view model against the stand-in over loopback: its
// clock, server, wire, services, navigation and hub, and the helpers the
// note's suites share.

#include "ui/views/notes/session_note/session_note_view_model.h"

#include "core/connection_watch.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "dev_sessions.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_secure_store.h"
#include "fakes/fake_scheduler.h"
#include "notes_hub.h"
#include "platform/network_transport.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/nota_hub_event.h"
#include "services/notes/secciones_sin_guardar_store.h"
#include "services/notes/sesiones_api_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/shell/connectivity_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "support/auth_backend.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"
#include "text/note_markdown.h"
#include "text/reference_grammar.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/dialogs/transcript_dialog_data.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace session_note_test {

// By value, so the coroutine's frame keeps the string for as long as the task lives.
inline core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

inline const QString kSesion = QStringLiteral("ses-nota-1");

// Lets a test start a save and carry on while it is pending: saved stays empty until the save
// ends, then holds its result. Both pointers must stay valid until then.
inline core::Task<> guardarEn(SessionNoteViewModel *model, std::optional<bool> *saved)
{
    *saved = co_await model->guardarSeccion();
}

// Opens the section's editor and puts `text` in it, as typed.
inline void escribir(SessionNoteViewModel &model, const QString &codigo, const QString &text)
{
    // A code that no section has opens nothing, yet the editor is used below regardless, so codigo
    // must be one of the loaded note's sections.
    for (const ui::NoteSection &section : model.sections())
        if (section.codigo == codigo)
            model.editSection(section);
    NoteTextController *editor = model.editor(codigo);
    // Replaces the full range from 0 to the current length, so the stored text does not remain in
    // front of the new one.
    editor->replaceText(0, editor->length(), text);
}

// Expects a note with content: contenido.secciones has to exist, so this is not for a note stored
// with withContent false. An unknown code gives an empty string.
inline QString cuerpoEn(const Json &nota, const QString &codigo)
{
    for (const Json &seccion : nota["contenido"]["secciones"])
        if (QString::fromStdString(seccion["codigo"].get<std::string>()) == codigo)
            return QString::fromStdString(seccion["cuerpo"].get<std::string>());
    return {};
}

// The path is a local of the coroutine and so stays alive for as long as navigateTo is awaited.
inline core::Task<> pushNotePage(core::NavigationService *navigation)
{
    const QString path = QStringLiteral("/session-note-view");
    co_await navigation->navigateTo(path, QVariant());
}

// The dialog service over a real overlay host, with the transcript dialogs
// replaced by empty widgets that write down what they were asked and wait
// for the test's answer.
struct ScriptedDialogs {
    // Holds a dialog that is still open from the caller's point of view: the code that asked goes
    // on waiting until the test uses answer.
    struct Shown {
        int type = 0;
        core::DialogRequest request;
        core::DialogCompleter answer;
    };

    ScriptedDialogs()
    {
        window.resize(600, 800);
        host = new core::OverlayHost(&window);
        dialogs.attach(host);
        QHash<int, core::DialogBuilder> builders;
        // The builders capture this, so the object has to stay where it was constructed while the
        // dialog service can still call them.
        for (const DialogType type : {DialogType::transcriptExcerpt, DialogType::transcriptQuotePicker})
            builders.insert(int(type), [this, type](const core::DialogRequest &request, core::DialogCompleter completer) {
                // The entry is added when the dialog is built, so the last item of shown is the
                // latest question. The completer is moved in, which makes the entry its only
                // holder here.
                shown.append({int(type), request, std::move(completer)});
                return new QWidget;
            });
        dialogs.registerCustomDialogBuilders(builders);
        // press looks for visible buttons, and nothing inside a hidden window counts as visible.
        window.show();
    }

    // The plain dialog's button, once it shows.
    bool press(const char *name)
    {
        // Waits because a dialog is built some turns after it is asked for. Hidden buttons of the
        // same name are passed over, and false means that none became visible in time.
        QPushButton *button = nullptr;
        if (!spinUntil([&] {
                const auto all = window.findChildren<QPushButton *>(QString::fromLatin1(name));
                for (QPushButton *b : all)
                    if (b->isVisible())
                        button = b;
                return button != nullptr;
            }))
            return false;
        button->click();
        return true;
    }

    // Declared first and so destroyed last: the dialog service goes before the window, which
    // deletes the overlay host as its child.
    QWidget window;
    core::OverlayHost *host = nullptr;
    core::DialogService dialogs;
    QList<Shown> shown;
};

} // namespace session_note_test

using namespace session_note_test;

class SessionNoteRig
{
protected:
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<SesionesApiService> _sesiones;
    std::unique_ptr<QStackedWidget> _stack;
    core::NavigationService *_navigation = nullptr;
    NotasHubService *_hub = nullptr;
    // The model under test, empty until start is called; loaded and bodyOf dereference it without
    // a check.
    std::unique_ptr<SessionNoteViewModel> _model;

    // Returns the stored session, creating it on first use, so a test can change fields on the
    // server directly. The first demo session with both a transcript and a note supplies the
    // transcript.
    DevSesion &sesion(const QString &id = kSesion)
    {
        if (!_server->sessions().find(id)) {
            DevSesion s;
            s.id = id;
            s.terapeutaId = QString::fromLatin1(devdemo::therapistId);
            s.pacienteNombre = QStringLiteral("Lucía Benítez");
            s.estadoTranscripcion = 3;
            s.totalTramos = 40;
            s.duracionGrabadaSeg = 2400;
            // The demo practice's transcript, which the demo notes cite.
            for (const DevSesion &demo : _server->sessions().all())
                if (demo.transcripcion && demo.nota && !s.transcripcion)
                    s.transcripcion = demo.transcripcion;
            _server->sessions().add(s);
        }
        // Looked up again because s above is a local; changes made through the returned reference
        // have to reach the object the server keeps.
        return *_server->sessions().find(id);
    }

    // Makes sure the session exists, then replaces its note. Called again in mid-test, it changes
    // the server's copy without sending a hub message from here.
    void putNote(int estado, bool withContent = true, const QString &id = kSesion)
    {
        sesion(id);
        Json nota = devnotes::demoNote(id, estado, withContent ? devnotes::demoDraftContent() : Json(),
                                       "2026-01-01T10:00:00.000Z", QString());
        if (!withContent)
            nota["contenido"] = nullptr;
        _server->sessions().find(id)->nota = nota;
    }

    // Goes to the group of kSesion only. Sending does not wait for the client, so follow it with
    // roundTrip before checking the model.
    void send(const QString &target, const Json &arguments)
    {
        devnotes::notesHub(*_server).sendToGroup(devnotes::sessionGroup(kSesion), target, arguments);
    }

    // Everything the hub sent before has reached the client.
    void roundTrip() { QVERIFY(runSync(_hub->join(QStringLiteral("ronda"), QStringLiteral("prueba")))); }

    // The caller owns the model, which borrows the rig's services and must be gone before
    // tearDown. Images, editing and route services are left unset.
    std::unique_ptr<SessionNoteViewModel> makeModel(core::DialogService *dialogs = nullptr)
    {
        SessionNoteViewModel::Services s;
        s.dialogs = dialogs;
        s.sesiones = _sesiones.get();
        s.hub = _hub;
        s.scheduler = _clock.get();
        s.clock = _clock.get();
        s.navigation = _navigation;
        auto model = std::make_unique<SessionNoteViewModel>(kSesion, s);
        // No view surrounds this model, so the rig makes this call itself, before loaded waits for
        // the note.
        model->watchTranscription();
        return model;
    }

    // On a second call the new model is built before the old one is destroyed, so for a moment
    // both exist on the same hub.
    void start(core::DialogService *dialogs = nullptr) { _model = makeModel(dialogs); }

    // Reads the note as the server has it, where bodyOf reads the model's; a save that has not
    // arrived shows as a difference between the two. The session must exist and have a note with
    // content.
    QString serverBody(const QString &codigo) const { return cuerpoEn(*_server->sessions().find(kSesion)->nota, codigo); }

    // Gives false on timeout instead of failing, so the caller has to check the result.
    bool loaded()
    {
        return spinUntil([&] { return _model->notaCargada(); });
    }

    // The prefix covers all sessions and any deeper path under a note, so a test with several
    // notes has to look at the paths too.
    QList<DevRequest> puts() const
    {
        QList<DevRequest> result;
        for (const DevRequest &r : _server->requests())
            if (r.method == "PUT" && r.path.startsWith("/api/app/nota-clinica/"))
                result.append(r);
        return result;
    }

    // Matches the end of the path, so the session id is enough as a suffix. For GET, PUT and GET
    // on the same note, asking for "GET" gives 2.
    int count(const QByteArray &method, const QByteArray &suffix) const
    {
        int n = 0;
        for (const DevRequest &r : _server->requests())
            n += r.method == method && r.path.endsWith(suffix) ? 1 : 0;
        return n;
    }

    // Whatever the client sent before has reached the server: one more
    // question of the test's own, asked after it and answered.
    void answeredSinceTicks()
    {
        // Only the exchange matters, so both the note and an error are dropped. This request joins
        // the server's list as well: take it into account when count is used afterwards.
        try {
            runSync(_sesiones->getNota(kSesion));
        } catch (...) {
        }
    }

    QString bodyOf(const QString &codigo) const
    {
        for (const ui::NoteSection &s : _model->sections())
            if (s.codigo == codigo)
                return s.cuerpo;
        return {};
    }

    void setUp()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        // The base URL used below needs a listening server. A failure returns from setUp at once,
        // leaving the later members null, which the resets in tearDown accept.
        QVERIFY(_server->listen() != 0);
        devnotes::notesHub(*_server).setPingIntervalMs(0);
        const QString token = testing_support::devAccessToken(*_server);
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        _api->client().addInterceptor(std::make_unique<testing_support::BearerInterceptor>(token));
        _sesiones = std::make_unique<SesionesApiService>(*_api);
        _stack = std::make_unique<QStackedWidget>();
        _navigation = new core::NavigationService;
        _navigation->setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        _navigation->attach(_stack.get());
        _navigation->clearStackAndShow(QStringLiteral("/today-view"));
        core::locator().replace<core::NavigationService>(_navigation);
        // Captures its own copy of the token, since the hub service may ask for it again after
        // setUp has ended.
        _hub = new NotasHubService(_server->baseUrl(), [token] { return tokenOf(token); }, *_clock);
        core::locator().replace<NotasHubService>(_hub);
    }

    // The model goes first because it holds plain pointers to the services, navigation, hub and
    // clock.
    void tearDown()
    {
        _model.reset();
        core::locator().reset();
        _stack.reset();
        // Carries out pending deleteLater calls before the transport, server and clock go, so that
        // no object's destructor runs after what it may use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _sesiones.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }
};
