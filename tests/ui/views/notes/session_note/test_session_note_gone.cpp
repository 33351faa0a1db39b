// A note whose session was deleted elsewhere (another window or computer),
// walked as a therapist does against the stand-in: whichever way the page
// meets the server's "not found" (saving a section and then "Cancelar", or
// "Aprobar y guardar"), it says what that means and offers nothing more that
// acts on the session, in both layouts.
#include "ui/views/notes/session_note/session_note_view.h"
#include "ui/views/notes/session_note/session_note_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "dev_sessions.h"
#include "fakes/fake_scheduler.h"
#include "notes_hub.h"
#include "platform/network_transport.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/common/app_menu.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using Json = nlohmann::ordered_json;
using testing_support::spinUntil;

namespace {

// Plays the note page against a DevServer running in the test itself. Before each row, init()
// builds the server, the transport, the API services, the navigation and the hub, each on top of
// the one before, and cleanup() takes them down again from the top. A row seeds a draft, shows the
// page, removes the session on the server behind the page's back and then follows one of two roads
// until the model reports notaEliminada(). Both roads then meet in the same checks on widgets,
// texts and model.
const QString kSesion = QStringLiteral("ses-eliminada-1");

// The token is taken by value because a coroutine keeps its own copy of such a parameter; a
// reference could dangle once the caller's string is gone.
core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

// True when at least one widget of that name is shown inside root. isVisibleTo() also looks at the
// parents up to root, so a button in a hidden panel counts as hidden, while one merely scrolled
// out of sight still counts as visible.
bool visible(QWidget *root, const QString &name)
{
    // Queued events go first, so that changes still waiting in the queue are in the widget tree
    // before it is searched.
    QCoreApplication::sendPostedEvents();
    for (QWidget *widget : root->findChildren<QWidget *>(name))
        if (widget->isVisibleTo(root))
            return true;
    return false;
}

} // namespace

class TestSessionNoteGone : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<SesionesApiService> _sesiones;
    std::unique_ptr<QStackedWidget> _stack;
    // Plain pointers: init() registers both objects in the locator, and the test never deletes
    // them itself. They must not be used after cleanup() resets the locator.
    core::NavigationService *_navigation = nullptr;
    NotasHubService *_hub = nullptr;

    // Needs the server from init(), and has to run before the model is made, since the model loads
    // this note. The recording lasts 2880 s, which is 48 minutes, and the session starts 3'600'000
    // ms, one hour, before the base instant.
    void putDraft()
    {
        DevSesion s;
        s.id = kSesion;
        s.terapeutaId = QString::fromLatin1(devdemo::therapistId);
        s.pacienteNombre = QStringLiteral("Lucía Benítez");
        s.pacienteId = QStringLiteral("pac-lucia");
        s.numeroSesion = 8;
        s.titulo = QStringLiteral("Sesión 8");
        s.estadoTranscripcion = 3;
        s.totalTramos = 40;
        s.duracionGrabadaSeg = 2880;
        s.iniciadaMs = 1'767'225'600'000LL - 3'600'000;
        _server->sessions().add(s);
        // The note is put on the entry looked up in the server, so add() has to come first.
        _server->sessions().find(kSesion)->nota = devnotes::demoNote(
            kSesion, 3, devnotes::demoDraftContent(), "2025-12-31T22:10:00.000Z", QStringLiteral("otra-sesion"));
    }

private slots:
    void initTestCase() { AppFonts::loadAll(); }

    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        // Listening comes before everything that reads baseUrl(), which both the API and the hub
        // do below.
        QVERIFY(_server->listen() != 0);
        devnotes::notesHub(*_server).setPingIntervalMs(0);
        const QString token = testing_support::devAccessToken(*_server);
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        _api->client().addInterceptor(std::make_unique<testing_support::BearerInterceptor>(token));
        _sesiones = std::make_unique<SesionesApiService>(*_api);
        _stack = std::make_unique<QStackedWidget>();
        _navigation = new core::NavigationService;
        // Any path navigated to becomes a blank page named after it, so leaving the note needs no
        // real views. The note page itself is not in this stack; the test body builds it.
        _navigation->setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        _navigation->attach(_stack.get());
        _navigation->clearStackAndShow(QStringLiteral("/today-view"));
        core::locator().replace<core::NavigationService>(_navigation);
        _hub = new NotasHubService(_server->baseUrl(), [token] { return tokenOf(token); }, *_clock);
        core::locator().replace<NotasHubService>(_hub);
    }

    void cleanup()
    {
        // The locator lets go first, while the API, transport, server and clock that its services
        // were built on still exist.
        core::locator().reset();
        _stack.reset();
        // Objects waiting on deleteLater() are destroyed here, with no event loop running to do
        // it, before the services below them go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _sesiones.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    // Two layouts by two roads give four rows, such as "compact, approve". The body compares only
    // with "approve"; any other road takes the save and cancel branch.
    void aGoneSessionOffersNothingThatActsOnIt_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("road");
        for (const bool desktop : {false, true})
            for (const char *road : {"save then cancel", "approve"})
                QTest::newRow(qPrintable(QString(desktop ? "desktop, " : "compact, ") + QLatin1String(road)))
                    << desktop << QString::fromLatin1(road);
    }

    void aGoneSessionOffersNothingThatActsOnIt()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, road);
        putDraft();
        // Being local, root takes the page down when the function ends, also after a failed check,
        // and so before cleanup() frees the services handed to the model.
        DesktopShellScope root;
        root.setHasSidebar(desktop);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        SessionNoteViewModel::Services services;
        services.sesiones = _sesiones.get();
        services.hub = _hub;
        services.scheduler = _clock.get();
        services.clock = _clock.get();
        services.navigation = _navigation;
        auto *model = new SessionNoteViewModel(kSesion, services);
        layout->addWidget(new SessionNoteView(model, &root));
        testing_support::showScreen(&root, desktop ? QSize(1280, 800) : QSize(420, 860));
        // Both are asked for because notaCargada() can also be true when loading ended without a
        // note.
        QVERIFY(spinUntil([&] { return model->notaCargada() && model->nota(); }));
        testing_support::PersonWalk walk(&root);
        QVERIFY2(walk.waitFor(QStringLiteral("note-approve")), qPrintable(walk.why()));
        // These are seen while the session still exists, so their absence later means that the
        // page removed them and not that a name is misspelt.
        QVERIFY(visible(&root, QStringLiteral("note-regenerate")));
        QVERIFY(visible(&root, QStringLiteral("note-chip")));
        QVERIFY(visible(&root, QStringLiteral("note-edit-S")));

        // Deleted from another window meanwhile.
        QVERIFY(_server->sessions().remove(kSesion));
        if (road == u"approve") {
            QVERIFY2(walk.click(QStringLiteral("note-approve")), qPrintable(walk.why()));
        } else {
            // The editor is opened through the model after the session is gone, so the save below
            // is the first request of this road to meet the missing session.
            model->editSection(model->sections()[1]);
            QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
            QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
            // Ctrl+End puts the cursor after the last character, so the typed words are added to
            // the section's text.
            QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
            QVERIFY(walk.type(QStringLiteral(" Agregado después.")));
            QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
            // The failed save must have been answered before the click on cancel, otherwise the
            // road would not be "save then cancel".
            QVERIFY2(walk.waitFor(QStringLiteral("note-save-failure-action")), qPrintable(walk.why()));
            QVERIFY2(walk.click(QStringLiteral("note-editor-cancel")), qPrintable(walk.why()));
        }
        // Here the roads meet. The editor must be closed as well, which on the approve road it has
        // been all along.
        QVERIFY(spinUntil([&] { return model->notaEliminada() && !model->seccionEditando(); }));
        // Said where the therapist looks, in the page's own words.
        QVERIFY(spinUntil([&] { return visible(&root, QStringLiteral("note-error-box")); }));
        // The wording comes from the view model, so the test follows it if the text changes.
        QVERIFY(walk.shows(SessionNoteViewModel::avisoSesionEliminada()));
        // Nothing that would act on a session that is not there.
        for (const char *action : {"note-approve", "note-regenerate", "note-retry", "note-delete"})
            QVERIFY2(!visible(&root, QString::fromLatin1(action)), action);
        // Read only: no "Borrador" chip, no pencil, no "Editar todo", and
        // no editor opens to take typing that could never be saved.
        for (const char *writing : {"note-chip", "note-edit-all", "note-edit-S", "note-edit-O", "note-edit-A", "note-edit-P"})
            QVERIFY2(!visible(&root, QString::fromLatin1(writing)), writing);
        QVERIFY(!walk.shows(QStringLiteral("Borrador")));
        // With the buttons hidden, the model is asked directly: it has to refuse by itself,
        // whoever calls it.
        model->editSection(model->sections()[0]);
        model->editAll();
        // Gives the view its chance to react, so an editor opened late would be caught below.
        QCoreApplication::processEvents();
        QVERIFY(!model->seccionEditando());
        QVERIFY(!visible(&root, QStringLiteral("note-section-editor")));
        if (desktop) {
            // A click on a section's card opens nothing either.
            QVERIFY2(walk.click(QStringLiteral("note-section-caption")), qPrintable(walk.why()));
            QVERIFY(!model->seccionEditando());
        }
        // The menu is checked only where its button is still shown; a page without the button
        // passes too.
        if (desktop && visible(&root, QStringLiteral("note-more"))) {
            QVERIFY2(walk.click(QStringLiteral("note-more")), qPrintable(walk.why()));
            auto *menu = root.findChild<AppMenu *>(QStringLiteral("note-more-menu"));
            QVERIFY(menu);
            // The texts can be judged missing only once the menu is open; before that they would
            // be absent in any case.
            QVERIFY(spinUntil([&] { return menu->isVisible(); }));
            QVERIFY(!walk.shows(QStringLiteral("Eliminar sesión")));
            QVERIFY(!walk.shows(QStringLiteral("Editar todo")));
            QVERIFY(walk.key(Qt::Key_Escape));
        }
        QVERIFY_GEOMETRY(&root);
        QVERIFY(!testing_support::saveScreen(&root, QStringLiteral("session-note-gone-")
                                                        + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")))
                     .isEmpty());
    }
};

// Widgets need the QApplication that this macro creates. The moc file is included because the
// Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestSessionNoteGone)
#include "test_session_note_gone.moc"
