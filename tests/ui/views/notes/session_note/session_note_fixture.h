/*
 * Builds the note screen on real services that talk to a local DevServer, and gives tests ways to
 * look at its widgets and act on them. setUp makes the clock, server, transport, API services,
 * navigation and hub in that order, because later ones are built on earlier ones. putNote then
 * stores a note on the server, open builds the screen that loads it, and settle waits for the
 * load. The screen borrows the fixture's services, so a test must let it go before tearDown. The
 * services share one FakeScheduler, while settle waits in real time.
 */
#pragma once

// The session note's screens against the stand-in over loopback (DevServer),
// shared by the suites of the note's screens: the screen in a shell scope,
// its services, the demo note and the helpers that look at what it shows.

#include "ui/views/notes/session_note/session_note_compact.h"
#include "ui/views/notes/session_note/session_note_content.h"
#include "ui/views/notes/session_note/session_note_desktop.h"
#include "ui/views/notes/session_note/session_note_view.h"
#include "ui/views/notes/session_note/session_note_view_model.h"

#include "core/app_lifecycle.h"
#include "core/bottom_sheet_service.h"
#include "core/connection_watch.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "dev_sessions.h"
#include "dictado_hub.h"
#include "fakes/fake_pickers.h"
#include "fakes/fake_recorder.h"
#include "fakes/fake_scheduler.h"
#include "notes_hub.h"
#include "platform/network_transport.h"
#include "services/notes/nota_hub_event.h"
#include "services/notes/nota_imagenes_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/dictado_hub_service.h"
#include "services/recording/dictado_service.h"
#include "services/shell/connectivity_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "core/http_failure.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "support/person_walk.h"
#include "support/shell_window.h"
#include "text/risk_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_menu.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/desktop_side_panel.h"
#include "ui/widgets/common/desktop_surface_header.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/nota_capture_bar.h"
#include "ui/widgets/notes/note_busy_overlay.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_image_objects.h"
#include "ui/widgets/notes/note_image_state.h"
#include "ui/widgets/notes/note_text_controller.h"
#include "ui/widgets/notes/note_markdown_view.h"
#include "ui/widgets/notes/note_rich_text.h"
#include "ui/widgets/notes/note_toolbar.h"
#include "ui/widgets/notes/note_versions_sheet.h"
#include "ui/widgets/notes/razonamiento_card.h"
#include "ui/widgets/notes/razonamiento_desktop.h"
#include "ui/widgets/notes/reasoning_stream.h"
#include "ui/widgets/notes/risk_pager.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using testing_support::runSync;
using testing_support::spinUntil;

namespace session_note_fixture {

using Json = nlohmann::ordered_json;

// The token is taken by value so that it lives in the coroutine's own frame, even when the
// caller's string is gone before the task is awaited.
inline core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

inline const QString kSesion = QStringLiteral("ses-pantalla-1");

inline core::Task<QList<models::NotaVersionDto>> versionsOf(QList<models::NotaVersionDto> list)
{
    co_return list;
}

// The server answering `status` to the versions' request; counts the asks.
inline core::Task<QList<models::NotaVersionDto>> versionsFailing(int status, int *asked)
{
    // Counts through the caller's pointer, so that int has to outlive the task.
    ++*asked;
    core::HttpResponse answer;
    answer.status = status;
    throw core::HttpFailure(core::HttpFailureKind::badResponse, QString(), answer);
    // Never reached, but the keyword makes this function a coroutine: the failure above then
    // travels in the task and surfaces where it is awaited, instead of being thrown at the plain
    // call.
    co_return QList<models::NotaVersionDto>();
}

inline models::IndicadorRiesgoDto riesgo(const QString &tipo, const QString &severidad, const QString &descripcion,
                                  const QString &cita, std::optional<int> turno)
{
    models::IndicadorRiesgoDto::Fields f;
    f.tipo = tipo;
    f.severidad = severidad;
    f.descripcion = descripcion;
    f.cita = cita;
    f.turnoOrden = turno;
    return models::IndicadorRiesgoDto(f);
}

// Several widgets can carry the same name, for instance while a replaced card awaits deletion, so
// one visible match is enough. Visibility is judged relative to root, whether or not root itself
// is on screen.
inline bool shown(QWidget *root, const QString &name)
{
    const auto all = root->findChildren<QWidget *>(name);
    for (QWidget *w : all)
        if (w->isVisibleTo(root))
            return true;
    return false;
}

// A null point means the widget's centre, so (0, 0) cannot be asked for as a position. A failed
// QVERIFY records the failure and leaves only this helper; the calling test runs on.
inline void clickOn(QWidget *widget, QPoint at = {})
{
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// The one shown of the widgets of that name (cards built again are
// deleted a turn later).
template<typename T = QWidget>
inline T *visible(QWidget *root, const QString &name)
{
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

// The colour a capture tile is painted in, beside its round badge.
inline QColor tileFill(QWidget *tile)
{
    // Samples 8 pixels in from the left edge at half height, which has to stay clear of the badge
    // and the text for the colour to be the tile's fill.
    return tile->grab().toImage().pixelColor(8, tile->height() / 2);
}

// Microphone audio: 16-bit mono bytes, different for each seed.
inline QByteArray pcm(int bytes, char seed)
{
    // The buffer may start uninitialized because the loop writes all of it. The values repeat
    // after 97 bytes: seed 1 gives 1, 2, up to 97, then 1 again, and seed 2 starts the same run at
    // 2.
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        data[i] = char(seed + i % 97);
    return data;
}

// The states of a photo of the note in the views shown (read-only cards and
// the open editor).
inline QList<NoteImageState *> shownPhotos(QWidget *root, const QString &imagenId)
{
    QList<NoteImageState *> list;
    for (NoteImageState *state : root->findChildren<NoteImageState *>()) {
        if (state->imagenId() != imagenId)
            continue;
        // A state is not a widget itself, so its visibility is that of the nearest widget among
        // its ancestors. The walk stops at that widget, shown or not, so a state is listed at most
        // once.
        for (QObject *o = state->parent(); o; o = o->parent())
            if (auto *w = qobject_cast<QWidget *>(o)) {
                if (w->isVisibleTo(root))
                    list.append(state);
                break;
            }
    }
    return list;
}

// Gives an empty string both for a section with an empty body and for a code the model does not
// have.
inline QString bodyOf(const SessionNoteViewModel &model, const QString &codigo)
{
    for (const ui::NoteSection &section : model.sections())
        if (section.codigo == codigo)
            return section.cuerpo;
    return {};
}

// No shown state counts as false, not as trivially true, so waiting on this also waits for the
// photo to appear. With two shown states, one still loading makes the answer false.
inline bool photoShows(QWidget *root, const QString &imagenId)
{
    const QList<NoteImageState *> states = shownPhotos(root, imagenId);
    if (states.isEmpty())
        return false;
    for (NoteImageState *state : states)
        if (!state->showsImage())
            return false;
    return true;
}

// Empty when no editor is shown as well as when its text is empty; check the editor separately
// where the difference matters.
inline QString editorText(QWidget *root)
{
    auto *editor = visible<NoteEditor>(root, QStringLiteral("note-section-editor"));
    return editor ? editor->textEdit()->toPlainText() : QString();
}


// The services and the stand-in one test of the note's screens works with.
class SessionNoteFixture
{
protected:
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<SesionesApiService> _sesiones;
    std::unique_ptr<FakeImagePicker> _picker;
    std::unique_ptr<NotaImagenesService> _imagenes;
    std::unique_ptr<QStackedWidget> _stack;
    // Created in setUp and handed to the service locator, never deleted here. tearDown resets the
    // locator without clearing this pointer or _hub, so use both only between the two calls.
    core::NavigationService *_navigation = nullptr;
    NotasHubService *_hub = nullptr;

    // The note screen in a shell scope with or without its sidebar.
    struct Screen {
        // Owns the widget tree: the view is a child of root and goes with it. The view and model
        // pointers only borrow, so they are dead once the Screen is destroyed.
        std::unique_ptr<DesktopShellScope> root;
        SessionNoteView *view = nullptr;
        SessionNoteViewModel *model = nullptr;
    };

    // Needs setUp, and normally putNote, to have run. It returns without waiting for the note, so
    // call settle before looking at widgets. The editing, dialogs and routes services are borrowed
    // and must outlive the screen; left out, the model gets none.
    std::unique_ptr<Screen> open(bool desktop, QSize size = {}, NotaGeneralEditing::Services editing = {},
                                 core::DialogService *dialogs = nullptr, CurrentRouteService *routes = nullptr)
    {
        auto screen = std::make_unique<Screen>();
        screen->root = std::make_unique<DesktopShellScope>();
        screen->root->setHasSidebar(desktop);
        auto *layout = new QVBoxLayout(screen->root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        SessionNoteViewModel::Services s;
        s.sesiones = _sesiones.get();
        s.imagenes = _imagenes.get();
        s.hub = _hub;
        // The same object serves as scheduler and as clock, so timers and the current time move
        // together when a test advances it.
        s.scheduler = _clock.get();
        s.clock = _clock.get();
        s.navigation = _navigation;
        s.editing = editing;
        s.dialogs = dialogs;
        s.currentRoute = routes;
        screen->model = new SessionNoteViewModel(kSesion, s);
        screen->view = new SessionNoteView(screen->model, screen->root.get());
        layout->addWidget(screen->view);
        // A default QSize is (-1, -1) and therefore invalid, which selects the layout's usual
        // size: 1280 by 800 with the sidebar, 420 by 860 without. A valid size wins in both
        // layouts.
        testing_support::showScreen(screen->root.get(), size.isValid() ? size : (desktop ? QSize(1280, 800) : QSize(420, 860)));
        return screen;
    }

    // Dictation into the note through the stand-in's dictation hub, from a
    // fake microphone.
    struct DictationRig {
        // The hub is declared before the service that holds a reference to it: members are
        // destroyed in reverse order, so the service goes first.
        std::unique_ptr<DictadoHubService> hub;
        FakeRecorder *recorder = nullptr;
        std::unique_ptr<DictadoService> service;
        // Lends the dictation service to open, leaving the other editing services at their
        // defaults. Keep the rig alive longer than the screen, for example by declaring it first
        // in the test.
        NotaGeneralEditing::Services editing() const
        {
            NotaGeneralEditing::Services services;
            services.dictado = service.get();
            return services;
        }
    };
    std::unique_ptr<DictationRig> dictationRig()
    {
        devdictado::dictadoHub(*_server).setPingIntervalMs(0);
        const QString token = testing_support::devAccessToken(*_server);
        auto rig = std::make_unique<DictationRig>();
        // The token is captured by value because the hub service keeps the lambda and can ask
        // again on a later connection, long after this function has returned.
        rig->hub = std::make_unique<DictadoHubService>(_server->baseUrl(), [token] { return tokenOf(token); }, *_clock);
        auto mic = std::make_unique<FakeRecorder>();
        // The raw pointer is taken before the move below empties mic. The service owns the
        // recorder from then on, and tests use this pointer to deliver audio and to see whether
        // the microphone is open.
        rig->recorder = mic.get();
        rig->service = std::make_unique<DictadoService>(std::move(mic), *rig->hub, *_clock, *_clock);
        return rig;
    }

    // Once the note is loaded, ten rounds of events and 5 ms waits, at least 50 ms in all, let
    // layouts and deferred work finish. Those waits are real time and do not advance _clock. The
    // result of spinUntil is ignored, so a load that times out shows up only in the test's next
    // check.
    void settle(Screen &screen)
    {
        spinUntil([&] { return screen.model->notaCargada(); });
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }

    // The session is created on the first call and kept; a later call replaces only its note.
    // Without content the note carries a null content and an error text, as after a draft that
    // failed.
    void putNote(int estado, bool withContent = true)
    {
        if (!_server->sessions().find(kSesion)) {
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
            // The first number is 2026-01-01 00:00 UTC in milliseconds; taking off 3,600,000 puts
            // the start an hour earlier, at 23:00 on 31 December 2025.
            s.iniciadaMs = 1'767'225'600'000LL - 3'600'000;
            // The session is added before its transcript is filled in. It has no note yet, so the
            // loop cannot pick it as its own source. When several sessions match, the last one's
            // transcript stays.
            _server->sessions().add(s);
            // The demo practice's transcript, which the demo notes cite.
            for (const DevSesion &demo : _server->sessions().all())
                if (demo.transcripcion && demo.nota)
                    _server->sessions().find(kSesion)->transcripcion = demo.transcripcion;
        }
        Json nota = devnotes::demoNote(kSesion, estado, withContent ? devnotes::demoDraftContent() : Json(),
                                       "2025-12-31T22:10:00.000Z", QStringLiteral("otra-sesion"));
        if (!withContent) {
            nota["contenido"] = nullptr;
            nota["error"] = "El servicio de redacción no respondió a tiempo.";
        }
        // Assigned straight to the stored session, with no request and no hub message from here,
        // so a screen that is already open does not learn of it through this call.
        _server->sessions().find(kSesion)->nota = nota;
    }

    // The sheet frame of `type` once it is open.
    static QWidget *sheetFrame(core::OverlayHost *host, int type)
    {
        // Written by the lambda on each try, so after a timeout the result is either null or a
        // frame that exists but is still hidden.
        QWidget *found = nullptr;
        spinUntil([&] {
            found = host->findChild<QWidget *>(QStringLiteral("sheet-%1").arg(type));
            return found && found->isVisible();
        });
        return found;
    }

    // Drags the sheet's grab handle vertically; a positive dy moves down. As in clickOn, a missing
    // handle fails the test but returns only from this helper.
    static void dragHandle(QWidget *frame, int dy)
    {
        QWidget *handle = frame->findChild<QWidget *>(core::OverlayHost::grabHandleName());
        QVERIFY(handle);
        const QPoint grip = handle->rect().center();
        // All positions are in the handle's own coordinates. On a handle of 40 by 20 the grip is
        // (19, 9), and a dy of 120 moves and releases at (19, 129).
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, dy));
    }

    // Both themes: the column "dark".
    static void themeRows()
    {
        // To be called from a test's _data function; the column name must match the QFETCH in the
        // test.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Both layouts in both themes: the columns "desktop" and "dark".
    static void layoutAndThemeRows()
    {
        // Each row streams its values in the order the columns are added, desktop first and dark
        // second. Both are bool, so a swapped pair would go unnoticed by the type check.
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        QTest::newRow("compact light") << false << false;
        QTest::newRow("compact dark") << false << true;
        QTest::newRow("desktop light") << true << false;
        QTest::newRow("desktop dark") << true << true;
    }

    // The note screen as the shell's page "/session-note-view"; null when
    // the route did not build it.
    SessionNoteView *showInShell(testing_support::ShellWindow &window)
    {
        // Images, editing, dialogs and route services stay unset here. The model also navigates
        // through the fixture's own _navigation and not the window's, so a route change it makes
        // is seen there.
        SessionNoteViewModel::Services s;
        s.sesiones = _sesiones.get();
        s.hub = _hub;
        s.scheduler = _clock.get();
        s.clock = _clock.get();
        s.navigation = _navigation;
        // The services are captured by copy because the factory stays with the window's navigation
        // after this function returns. Other paths get a blank page, which is why the lookup at
        // the end can find no note view.
        window.navigation.setPageFactory([s](const QString &path, const QVariant &) -> QWidget * {
            if (path != QStringLiteral("/session-note-view"))
                return new QWidget;
            return new SessionNoteView(new SessionNoteViewModel(kSesion, s));
        });
        window.show(QStringLiteral("/session-note-view"));
        return window.shell->findChild<SessionNoteView *>();
    }

    // Checks the geometry first, so a screen with a broken layout fails without a picture being
    // saved. The name "save-failed-desktop" with dark set becomes
    // "session-note-save-failed-desktop-dark".
    void save(Screen &screen, const QString &name, bool dark)
    {
        QVERIFY_GEOMETRY(screen.root.get());
        QVERIFY(!testing_support::saveScreen(screen.root.get(), QStringLiteral("session-note-") + name
                                                                    + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                     .isEmpty());
    }

    void setUp()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        // The server must be listening before its base URL is handed to the services below. If
        // this fails, setUp returns here with the rest unbuilt, and Qt Test does not run the test
        // function.
        QVERIFY(_server->listen() != 0);
        devnotes::notesHub(*_server).setPingIntervalMs(0);
        const QString token = testing_support::devAccessToken(*_server);
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        _api->client().addInterceptor(std::make_unique<testing_support::BearerInterceptor>(token));
        _sesiones = std::make_unique<SesionesApiService>(*_api);
        _picker = std::make_unique<FakeImagePicker>();
        _imagenes = std::make_unique<NotaImagenesService>(*_api, *_picker);
        _stack = std::make_unique<QStackedWidget>();
        _navigation = new core::NavigationService;
        // Pages are blank widgets named after their path: tests here care about which route is
        // current, not about what it shows.
        _navigation->setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        _navigation->attach(_stack.get());
        // Needs the factory and the stack set above. Tests compare the current route with this one
        // to prove that the note did not navigate away.
        _navigation->clearStackAndShow(QStringLiteral("/today-view"));
        core::locator().replace<core::NavigationService>(_navigation);
        _hub = new NotasHubService(_server->baseUrl(), [token] { return tokenOf(token); }, *_clock);
        core::locator().replace<NotasHubService>(_hub);
    }

    // Takes things down from user to used. The API services go before _api, which holds references
    // to the transport and the clock, and the clock goes last.
    void tearDown()
    {
        core::locator().reset();
        _stack.reset();
        // Runs the deletions still pending from deleteLater now, while the services, server and
        // clock those objects may refer to still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _sesiones.reset();
        _imagenes.reset();
        _picker.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }
};

} // namespace session_note_fixture
