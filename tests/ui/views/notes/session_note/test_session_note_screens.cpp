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
using Json = nlohmann::ordered_json;

namespace {

core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

const QString kSesion = QStringLiteral("ses-pantalla-1");

core::Task<QList<models::NotaVersionDto>> versionsOf(QList<models::NotaVersionDto> list)
{
    co_return list;
}

// The server answering `status` to the versions' request; counts the asks.
core::Task<QList<models::NotaVersionDto>> versionsFailing(int status, int *asked)
{
    ++*asked;
    core::HttpResponse answer;
    answer.status = status;
    throw core::HttpFailure(core::HttpFailureKind::badResponse, QString(), answer);
    co_return QList<models::NotaVersionDto>();
}

models::IndicadorRiesgoDto riesgo(const QString &tipo, const QString &severidad, const QString &descripcion,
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

bool shown(QWidget *root, const QString &name)
{
    const auto all = root->findChildren<QWidget *>(name);
    for (QWidget *w : all)
        if (w->isVisibleTo(root))
            return true;
    return false;
}

void clickOn(QWidget *widget, QPoint at = {})
{
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// The one shown of the widgets of that name (cards built again are
// deleted a turn later).
template<typename T = QWidget>
T *visible(QWidget *root, const QString &name)
{
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

// The colour a capture tile is painted in, beside its round badge.
QColor tileFill(QWidget *tile)
{
    return tile->grab().toImage().pixelColor(8, tile->height() / 2);
}

// Microphone audio: 16-bit mono bytes, different for each seed.
QByteArray pcm(int bytes, char seed)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        data[i] = char(seed + i % 97);
    return data;
}

// The states of a photo of the note in the views shown (read-only cards and
// the open editor).
QList<NoteImageState *> shownPhotos(QWidget *root, const QString &imagenId)
{
    QList<NoteImageState *> list;
    for (NoteImageState *state : root->findChildren<NoteImageState *>()) {
        if (state->imagenId() != imagenId)
            continue;
        for (QObject *o = state->parent(); o; o = o->parent())
            if (auto *w = qobject_cast<QWidget *>(o)) {
                if (w->isVisibleTo(root))
                    list.append(state);
                break;
            }
    }
    return list;
}

QString bodyOf(const SessionNoteViewModel &model, const QString &codigo)
{
    for (const ui::NoteSection &section : model.sections())
        if (section.codigo == codigo)
            return section.cuerpo;
    return {};
}

bool photoShows(QWidget *root, const QString &imagenId)
{
    const QList<NoteImageState *> states = shownPhotos(root, imagenId);
    if (states.isEmpty())
        return false;
    for (NoteImageState *state : states)
        if (!state->showsImage())
            return false;
    return true;
}

QString editorText(QWidget *root)
{
    auto *editor = visible<NoteEditor>(root, QStringLiteral("note-section-editor"));
    return editor ? editor->textEdit()->toPlainText() : QString();
}

} // namespace

class TestSessionNoteScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<SesionesApiService> _sesiones;
    std::unique_ptr<FakeImagePicker> _picker;
    std::unique_ptr<NotaImagenesService> _imagenes;
    std::unique_ptr<QStackedWidget> _stack;
    core::NavigationService *_navigation = nullptr;
    NotasHubService *_hub = nullptr;

    // The note screen in a shell scope with or without its sidebar.
    struct Screen {
        std::unique_ptr<DesktopShellScope> root;
        SessionNoteView *view = nullptr;
        SessionNoteViewModel *model = nullptr;
    };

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
        s.scheduler = _clock.get();
        s.clock = _clock.get();
        s.navigation = _navigation;
        s.editing = editing;
        s.dialogs = dialogs;
        s.currentRoute = routes;
        screen->model = new SessionNoteViewModel(kSesion, s);
        screen->view = new SessionNoteView(screen->model, screen->root.get());
        layout->addWidget(screen->view);
        testing_support::showScreen(screen->root.get(), size.isValid() ? size : (desktop ? QSize(1280, 800) : QSize(420, 860)));
        return screen;
    }

    // Dictation into the note through the stand-in's dictation hub, from a
    // fake microphone.
    struct DictationRig {
        std::unique_ptr<DictadoHubService> hub;
        FakeRecorder *recorder = nullptr;
        std::unique_ptr<DictadoService> service;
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
        rig->hub = std::make_unique<DictadoHubService>(_server->baseUrl(), [token] { return tokenOf(token); }, *_clock);
        auto mic = std::make_unique<FakeRecorder>();
        rig->recorder = mic.get();
        rig->service = std::make_unique<DictadoService>(std::move(mic), *rig->hub, *_clock, *_clock);
        return rig;
    }

    void settle(Screen &screen)
    {
        spinUntil([&] { return screen.model->notaCargada(); });
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }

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
            s.iniciadaMs = 1'767'225'600'000LL - 3'600'000;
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
        _server->sessions().find(kSesion)->nota = nota;
    }

    // Both themes: the column "dark".
    static void themeRows()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Both layouts in both themes: the columns "desktop" and "dark".
    static void layoutAndThemeRows()
    {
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
        SessionNoteViewModel::Services s;
        s.sesiones = _sesiones.get();
        s.hub = _hub;
        s.scheduler = _clock.get();
        s.clock = _clock.get();
        s.navigation = _navigation;
        window.navigation.setPageFactory([s](const QString &path, const QVariant &) -> QWidget * {
            if (path != QStringLiteral("/session-note-view"))
                return new QWidget;
            return new SessionNoteView(new SessionNoteViewModel(kSesion, s));
        });
        window.show(QStringLiteral("/session-note-view"));
        return window.shell->findChild<SessionNoteView *>();
    }

    void save(Screen &screen, const QString &name, bool dark)
    {
        QVERIFY_GEOMETRY(screen.root.get());
        QVERIFY(!testing_support::saveScreen(screen.root.get(), QStringLiteral("session-note-") + name
                                                                    + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                     .isEmpty());
    }

private slots:
    // The bundled faces before any widget caches a font (icons included).
    void initTestCase() { AppFonts::loadAll(); }

    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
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
        core::locator().reset();
        _stack.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _sesiones.reset();
        _imagenes.reset();
        _picker.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    // ---- Both layouts in each state --------------------------------------------------------

    void draftAndApproved_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("approve");
        QTest::newRow("compact draft") << false << 3 << "Borrador" << "Aprobar y guardar";
        QTest::newRow("compact approved") << false << 4 << "Aprobada" << "Guardada";
        QTest::newRow("desktop draft") << true << 3 << "Borrador" << "Aprobar y guardar";
        QTest::newRow("desktop approved") << true << 4 << "Aprobada" << "Guardada";
    }

    void draftAndApproved()
    {
        QFETCH(bool, desktop);
        QFETCH(int, estado);
        QFETCH(QString, chip);
        QFETCH(QString, approve);
        putNote(estado);
        auto screen = open(desktop);
        settle(*screen);
        QCOMPARE(screen->view->layoutHost()->showsDesktop(), desktop);
        QWidget *root = screen->root.get();
        QCOMPARE(root->findChild<StatusChip *>(QStringLiteral("note-chip"))->params().label, chip);
        QCOMPARE(root->findChild<AppButton *>(QStringLiteral("note-approve"))->params().label, approve);
        QVERIFY(shown(root, QStringLiteral("note-view")));
        QVERIFY(shown(root, QStringLiteral("note-edit-S")));
        QVERIFY(shown(root, QStringLiteral("risk-pager")));
        QVERIFY(shown(root, QStringLiteral("note-suggestions")));
        // The desktop header carries the draft's chip; only the compact note says it again.
        QCOMPARE(shown(root, QStringLiteral("note-draft-label")), estado == 3 && !desktop);
        QVERIFY(!shown(root, QStringLiteral("note-generation-view")) && !shown(root, QStringLiteral("note-generation-desktop")));
        QVERIFY(shown(root, QStringLiteral("note-transcript-tab")));
        QVERIFY_GEOMETRY(root);
    }

    void generatingShowsOnlyTheProgress_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("compact") << false;
        QTest::newRow("desktop") << true;
    }

    void generatingShowsOnlyTheProgress()
    {
        QFETCH(bool, desktop);
        putNote(2, false);
        (*_server->sessions().find(kSesion)->nota)["error"] = nullptr;
        auto screen = open(desktop);
        settle(*screen);
        QVERIFY(spinUntil([&] { return screen->model->realtimeActive(); }));
        QWidget *root = screen->root.get();
        const QString name = desktop ? QStringLiteral("note-generation-desktop") : QStringLiteral("note-generation-view");
        QVERIFY(shown(root, name));
        QVERIFY(!shown(root, QStringLiteral("note-bottom-bar")));
        QVERIFY(!shown(root, QStringLiteral("note-view")));
        // A step arrives: the card gains a row in place, the page is not rebuilt.
        auto *generation = root->findChild<QWidget *>(name);
        // The compact card, or the desktop page's reasoning column.
        auto rowCount = [&] {
            if (auto *card = generation->findChild<RazonamientoCard *>())
                return card->rowCount();
            auto *column = generation->findChild<RazonamientoDesktop *>();
            return column ? column->rowCount() : -1;
        };
        QCOMPARE(bool(generation->findChild<RazonamientoDesktop *>()), desktop);
        // "Seguir trabajando" where the pointer found it, in the window at
        // 1280×800, however many steps and sections arrive.
        QWidget *leave = generation->findChild<QWidget *>(QStringLiteral("note-generation-leave"));
        QVERIFY(leave);
        const auto leaveAt = [&] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            return QRect(leave->mapTo(root, QPoint(0, 0)), leave->size());
        };
        const QRect leaveBefore = leaveAt();
        if (desktop)
            QVERIFY2(root->rect().contains(leaveBefore), qPrintable(testing_support::rectText(leaveBefore)));
        models::RazonamientoPasoDto::Fields paso;
        paso.orden = 99;
        paso.texto = QStringLiteral("Revisando la coherencia#@Una última pasada.");
        const int rows = rowCount();
        const int pasos = int(screen->model->razonamientoPasos().size());
        screen->model->onHubEvent(std::make_shared<NotaRazonamientoPasoEvent>(kSesion, models::RazonamientoPasoDto(paso)));
        QCOMPARE(int(screen->model->razonamientoPasos().size()), pasos + 1);
        QVERIFY(spinUntil([&] { return rowCount() == rows + 1; }));
        QCOMPARE(root->findChild<QWidget *>(name), generation);
        auto *step = generation->findChild<TextLine *>(QStringLiteral("note-generation-step"));
        QVERIFY(step->text().startsWith(QStringLiteral("Paso 5 de 5 · ")));

        // Two sections written: the preview lists the template's four, the
        // desktop page marks the first without text as the one being written.
        QList<models::SeccionNotaDto> parciales = {
            models::SeccionNotaDto({QStringLiteral("S"), QStringLiteral("Subjetivo"), QStringLiteral("Refiere **insomnio**.")}),
            models::SeccionNotaDto({QStringLiteral("O"), QStringLiteral("Objetivo"), QStringLiteral("Afecto triste.")})};
        screen->model->onHubEvent(std::make_shared<NotaParcialEvent>(kSesion, parciales));
        QStringList codes;
        QTRY_VERIFY([&] {
            codes.clear();
            for (QWidget *row : generation->findChildren<QWidget *>(QStringLiteral("note-generation-section")))
                if (row->isVisibleTo(generation))
                    codes << row->findChildren<TextLine *>().value(desktop ? 0 : 0)->text();
            return codes.size() == 4;
        }());
        // The rows that say "Redactando…", by title; the view takes the event on its next turn.
        auto writing = [&] {
            QStringList titles;
            for (QWidget *row : generation->findChildren<QWidget *>(QStringLiteral("note-generation-section"))) {
                auto *label = row->findChild<TextLine *>(QStringLiteral("note-generation-writing"));
                if (row->isVisibleTo(generation) && label && label->isVisibleTo(generation))
                    titles << row->findChildren<TextLine *>().first()->text();
            }
            return titles;
        };
        auto plain = [&] {
            for (TextLine *line : generation->findChildren<TextLine *>())
                if (line->text().contains(QStringLiteral("insomnio")))
                    return !line->text().contains(QStringLiteral("**"));
            return false;
        };
        QTRY_VERIFY(plain()); // plain text, not markdown
        QCOMPARE(writing(), desktop ? QStringList{QStringLiteral("Análisis")} : QStringList());
        if (desktop) {
            // Ten more steps on the hub, the reasoning column at its tallest.
            for (int i = 0; i < 10; ++i) {
                models::RazonamientoPasoDto::Fields more;
                more.orden = 100 + i;
                more.texto = QStringLiteral("Revisando la parte %1#@Con sus citas.").arg(i);
                screen->model->onHubEvent(std::make_shared<NotaRazonamientoPasoEvent>(kSesion, models::RazonamientoPasoDto(more)));
            }
            QVERIFY(spinUntil([&] { return rowCount() == rows + 11; }));
            QCOMPARE(leaveAt(), leaveBefore);
            QVERIFY(leave->isVisible());
        }
    }

    // A failed note says so in a notice card: a border and an icon in the
    // danger colour around the server's message (in the text colour), and
    // "Reintentar la nota" with the AI icon: on the phone inside the block
    // "Nota clínica" as the primary button, on the desktop the AI button of
    // the card, with no AI block around it.
    void errorAndNoAudio_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        QTest::newRow("compact light") << false << false;
        QTest::newRow("compact dark") << false << true;
        QTest::newRow("desktop light") << true << false;
        QTest::newRow("desktop dark") << true << true;
    }
    void errorAndNoAudio()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(5, false);
        {
            auto screen = open(desktop);
            settle(*screen);
            QWidget *root = screen->root.get();
            QVERIFY(shown(root, QStringLiteral("note-error-block")));
            QVERIFY(!shown(root, QStringLiteral("note-bottom-bar")));
            QVERIFY(!shown(root, QStringLiteral("note-view")));
            auto *retry = visible<AppButton>(root, QStringLiteral("note-retry"));
            QVERIFY(retry);
            QCOMPARE(retry->params().label, QStringLiteral("Reintentar la nota"));
            QCOMPARE(retry->params().icon, AppIcon(LucideIcons::sparkles));
            QCOMPARE(int(retry->params().variant), int(desktop ? AppButtonVariant::ai : AppButtonVariant::primary));
            if (desktop)
                QCOMPARE(int(retry->params().size), int(AppButtonSize::medium));
            auto *message = visible<TextLine>(root, QStringLiteral("note-error-message"));
            QVERIFY(message);
            QCOMPARE(message->text(), QStringLiteral("El servicio de redacción no respondió a tiempo."));
            QCOMPARE(message->color(), ThemeColor(PaletteRole::text));
            // The card around the message: danger border, danger icon.
            AppCard *card = nullptr;
            for (QWidget *w = message->parentWidget(); w && !card; w = w->parentWidget())
                card = qobject_cast<AppCard *>(w);
            QVERIFY(card);
            QCOMPARE(card->effectiveBorderColor(), ThemeColor(PaletteRole::danger));
            auto *icon = card->findChild<IconGlyph *>(QStringLiteral("note-notice-icon"));
            QVERIFY(icon);
            QCOMPARE(icon->effectiveColor(), ThemeColor(PaletteRole::danger));
            QCOMPARE(icon->icon(), AppIcon(LucideIcons::alertCircle));
            // The phone keeps the block "Nota clínica"; the desktop card stands alone.
            bool inAiBlock = false;
            for (QWidget *w = card; w; w = w->parentWidget())
                inAiBlock = inAiBlock || qobject_cast<AiBlock *>(w);
            QCOMPARE(inAiBlock, !desktop);
            QCOMPARE(card->isAncestorOf(retry), desktop);
            save(*screen, QStringLiteral("%1-failed").arg(desktop ? "desktop" : "compact"), dark);
        }
        DevSesion *s = _server->sessions().find(kSesion);
        s->nota.reset();
        s->totalTramos = 0;
        s->duracionGrabadaSeg = 0;
        auto screen = open(desktop);
        settle(*screen);
        QVERIFY(spinUntil([&] { return screen->model->sinAudio(); }));
        settle(*screen);
        QVERIFY(shown(screen->root.get(), QStringLiteral("note-no-audio")));
        QVERIFY(!shown(screen->root.get(), QStringLiteral("note-error-block")));
        if (desktop) {
            // The plain notice: a neutral border and the AI icon.
            auto *card = qobject_cast<AppCard *>(visible(screen->root.get(), QStringLiteral("note-no-audio")));
            QVERIFY(card);
            QCOMPARE(card->effectiveBorderColor(), ThemeColor(PaletteRole::border));
            auto *icon = card->findChild<IconGlyph *>(QStringLiteral("note-notice-icon"));
            QVERIFY(icon);
            QCOMPARE(icon->effectiveColor(), ThemeColor(PaletteRole::ai));
        }
        save(*screen, QStringLiteral("%1-no-audio").arg(desktop ? "desktop" : "compact"), dark);
    }

    void anEarlierVersionOffersOnlyTheWayBack()
    {
        putNote(3);
        auto screen = open(false);
        settle(*screen);
        models::NotaVersionDto::Fields v;
        v.id = QStringLiteral("v1");
        v.numeroVersion = 1;
        v.contenido = screen->model->nota()->contenido();
        screen->model->verVersion(models::NotaVersionDto(v));
        settle(*screen);
        QWidget *root = screen->root.get();
        QVERIFY(shown(root, QStringLiteral("note-back-to-current")));
        QVERIFY(!shown(root, QStringLiteral("note-approve")));
        QVERIFY(!shown(root, QStringLiteral("note-edit-S")));
        QVERIFY(!shown(root, QStringLiteral("note-suggestions")));
        QCOMPARE(root->findChild<StatusChip *>(QStringLiteral("note-chip"))->params().label, QStringLiteral("Borrador"));
        QTest::mouseClick(root->findChild<AppButton *>(QStringLiteral("note-back-to-current")), Qt::LeftButton);
        settle(*screen);
        QVERIFY(shown(root, QStringLiteral("note-approve")));
    }

    void compactEditorReplacesTheScreen()
    {
        putNote(3);
        auto screen = open(false);
        settle(*screen);
        QWidget *root = screen->root.get();
        root->findChild<QWidget *>(QStringLiteral("note-edit-O"))->setFocus();
        screen->model->editSection(screen->model->sections()[1]);
        settle(*screen);
        QVERIFY(shown(root, QStringLiteral("note-section-editor-page")));
        QVERIFY(shown(root, QStringLiteral("note-section-editor")));
        QCOMPARE(root->findChild<TextLine *>(QStringLiteral("note-editor-title"))->text(), QStringLiteral("Objetivo"));
        runSync(screen->model->cancelarEdicion());
        settle(*screen);
        QVERIFY(!shown(root, QStringLiteral("note-section-editor-page")));
    }

    // While a dictation is recorded or processed, or photographed notes are
    // read, the compact section editor takes no typing; once done it does.
    void compactEditorIsLockedWhileDictating_data() { themeRows(); }
    void compactEditorIsLockedWhileDictating()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        const std::unique_ptr<DictationRig> rig = dictationRig();
        FakeRecorder *recorder = rig->recorder;
        auto screen = open(false, {}, rig->editing());
        settle(*screen);
        screen->model->editSection(screen->model->sections().first());
        settle(*screen);
        auto *editor = screen->root->findChild<NoteEditor *>(QStringLiteral("note-section-editor"));
        QVERIFY(editor && editor->isVisible());
        QTextEdit *text = editor->textEdit();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        auto typed = [&](const QString &keys) {
            const QString before = text->toPlainText();
            QTest::keyClicks(text, keys);
            return text->toPlainText() != before;
        };
        QVERIFY(typed(QStringLiteral(" uno")));

        // The capture tiles above the text, idle: each one can be used.
        QWidget *root = screen->root.get();
        auto *paper = visible<TapSurface>(root, QStringLiteral("nota-capture-papel"));
        auto *dictation = visible<TapSurface>(root, NotaGeneralEditing::busyDictado());
        auto *files = visible<TapSurface>(root, QStringLiteral("nota-capture-archivos"));
        QVERIFY(paper && dictation && files);
        const QString idle = QStringLiteral("Dicta tus notas. Habla con tus palabras y lo convertimos en texto, ya corregido.");
        QCOMPARE(dictation->accessibleName(), idle);
        QVERIFY(paper->hasAction() && dictation->hasAction() && files->hasAction());
        const QColor idleFill = tileFill(dictation);

        // Recording: the tile says how to stop, in the listening look, and
        // the two other ways to bring notes in wait.
        runSync(screen->model->editing().alternarDictado());
        QVERIFY(spinUntil([&] { return recorder->isOpen(); }));
        settle(*screen);
        QVERIFY(editor->textEdit()->isReadOnly());
        QVERIFY(!typed(QStringLiteral(" dos")));
        QCOMPARE(dictation->accessibleName(), QStringLiteral("Detener dictado. Escuchando… toca para terminar."));
        QVERIFY(dictation->hasAction());
        QVERIFY(!paper->hasAction() && paper->looksDisabled());
        QVERIFY(!files->hasAction() && files->looksDisabled());
        QCOMPARE(tileFill(dictation), AppPalette::current().danger);
        QVERIFY(idleFill != AppPalette::current().danger);
        save(*screen, QStringLiteral("compact-editor-dictating"), dark);
        runSync(screen->model->editing().cancelarDictadoSiActivo());
        settle(*screen);
        QVERIFY(typed(QStringLiteral(" tres")));
        QCOMPARE(dictation->accessibleName(), idle);
        QCOMPARE(tileFill(dictation), idleFill);
        QVERIFY(paper->hasAction() && files->hasAction());

        // The dictation being corrected, then photographed notes being read.
        for (const QString &busy : {NotaGeneralEditing::busyDictado(), NotaGeneralEditing::busyTranscribiendo()}) {
            screen->model->setNotaBusy(busy, true);
            QVERIFY(spinUntil([&] { return editor->isLocked(); }));
            QVERIFY(!typed(QStringLiteral(" cuatro")));
            const bool reading = busy == NotaGeneralEditing::busyTranscribiendo();
            QVERIFY(spinUntil([&] {
                return dictation->accessibleName().endsWith(reading ? QStringLiteral("ya corregido.")
                                                                    : QStringLiteral("Corrigiendo el dictado…"));
            }));
            QCOMPARE(paper->accessibleName().endsWith(QStringLiteral("Leyendo tus notas…")), reading);
            // Corrected dictation or notes being read: the tile that runs waits,
            // and while notes are read the others wait for them too.
            QVERIFY(!dictation->hasAction());
            QCOMPARE(paper->hasAction(), !reading);
            QCOMPARE(files->hasAction(), !reading);
            screen->model->setNotaBusy(busy, false);
            QVERIFY(spinUntil([&] { return !editor->isLocked(); }));
            QVERIFY(typed(QStringLiteral(" cinco")));
            QVERIFY(spinUntil([&] { return paper->hasAction() && dictation->hasAction() && files->hasAction(); }));
        }
    }

    // "Cancelar" in the compact section editor mid-dictation, the pencil
    // again and a second dictation through an outage of the back-end: the
    // text closed with the first editor is never shown again, and the second
    // dictation reaches the note whole once the connection is back.
    void compactEditorCancelledMidDictationDictatesAgainThroughAnOutage_data()
    {
        QTest::addColumn<bool>("cancelledAway");
        QTest::newRow("cancelled while listening") << false;
        QTest::newRow("cancelled while reconnecting") << true;
    }
    void compactEditorCancelledMidDictationDictatesAgainThroughAnOutage()
    {
        QFETCH(bool, cancelledAway);
        putNote(3);
        const std::unique_ptr<DictationRig> rig = dictationRig();
        DictadoHubService &hub = *rig->hub;
        DictadoService &dictado = *rig->service;
        FakeRecorder *recorder = rig->recorder;
        auto screen = open(false, {}, rig->editing());
        settle(*screen);
        QWidget *root = screen->root.get();
        const QString codigo = screen->model->sections().first().codigo;
        auto openEditor = [&]() -> NoteEditor * {
            QWidget *pencil = visible(root, QStringLiteral("note-edit-") + codigo);
            if (!pencil)
                return nullptr;
            QTest::mouseClick(pencil, Qt::LeftButton, {}, pencil->rect().center());
            settle(*screen);
            return visible<NoteEditor>(root, QStringLiteral("note-section-editor"));
        };
        auto dictationTile = [&] { return visible<TapSurface>(root, NotaGeneralEditing::busyDictado()); };
        auto listening = [&] { return dictationTile() && dictationTile()->accessibleName().startsWith(u"Detener dictado"); };

        NoteEditor *first = openEditor();
        QVERIFY(first);
        const QString before = first->textEdit()->toPlainText();
        const QTextDocument *firstText = first->textEdit()->document();
        const QPointer<QTextDocument> firstTextAlive(first->textEdit()->document());
        clickOn(dictationTile());
        QVERIFY(spinUntil([&] { return recorder->isOpen() && listening(); }));
        recorder->deliver(pcm(devdictado::bytesPerSecond * 2, 1));
        QVERIFY(spinUntil([&] { return editorText(root).size() > before.size(); }));
        if (cancelledAway) {
            _server->goAway();
            QVERIFY(spinUntil([&] { return dictado.sinConexion() && hub.isReconnecting(); }));
        }
        clickOn(visible(root, QStringLiteral("note-editor-cancel")));
        QVERIFY(spinUntil([&] { return !shown(root, QStringLiteral("note-section-editor-page")); }));
        settle(*screen);
        QVERIFY(!recorder->isOpen());
        // The cancelled dictation's connection is gone, not reconnecting on its own.
        QVERIFY(!hub.hubConnection());
        if (cancelledAway)
            _server->comeBack();
        // No text field of the screen still shows the text that went with the
        // cancelled editor.
        for (QTextEdit *field : root->findChildren<QTextEdit *>())
            QVERIFY2(firstTextAlive || field->document() != firstText, qPrintable(field->objectName()));

        NoteEditor *second = openEditor();
        QVERIFY(second && second->isVisible());
        QCOMPARE(second->textEdit()->toPlainText(), before);
        QByteArray said = pcm(devdictado::bytesPerSecond, 2);
        clickOn(dictationTile());
        QVERIFY(spinUntil([&] { return recorder->isOpen() && listening(); }));
        recorder->deliver(said);
        QVERIFY(spinUntil([&] { return editorText(root).size() > before.size(); }));

        // The back-end goes away for a while; the dictation goes on listening.
        _server->goAway();
        QVERIFY(spinUntil([&] { return dictado.sinConexion(); }));
        QVERIFY(spinUntil([&] { return dictationTile()->accessibleName().contains(u"Sin conexión"); }));
        // The therapist talks on while time passes, a second at a time, until
        // `done`; each second leaves room for a reconnection under way.
        auto talkUntil = [&](const std::function<bool()> &done) {
            for (int second = 0; second < 90 && !done(); ++second) {
                _clock->advance(1000);
                const QByteArray more = pcm(devdictado::bytesPerSecond / 10, char(3 + second));
                recorder->deliver(more);
                said += more;
                spinUntil(done, 200);
            }
            return done();
        };
        // Every reconnection but the last fails while it is away.
        int failed = 0;
        QVERIFY(hub.hubConnection());
        connect(hub.hubConnection(), &platform::HubConnection::reconnectAttemptFailed, this, [&] { ++failed; });
        const int attempts = int(DictadoHubService::reconnectDelaysMs().size());
        QVERIFY(talkUntil([&] { return failed == attempts - 1; }));
        QVERIFY(dictado.sinConexion());
        _server->comeBack();
        QVERIFY(talkUntil([&] { return !dictado.sinConexion(); }));
        QVERIFY(spinUntil([&] { return !dictationTile()->accessibleName().contains(u"Sin conexión"); }));
        clickOn(dictationTile());
        const QString final = devdictado::textoFinal(said.size());
        QVERIFY(spinUntil([&] { return editorText(root).contains(final); }));
        QVERIFY(spinUntil([&] { return !listening() && !screen->model->editing().procesandoDictado(); }));
        QVERIFY(editorText(root).startsWith(before.trimmed()));
        settle(*screen);
    }

    // The window widened while dictating in the compact section editor: the
    // desktop editor that takes its place has no dictation to show, so the
    // microphone stops there and what was heard goes into the section, still
    // open for editing, as "Detener dictado" would leave it.
    void widenedWindowEndsTheCompactEditorsDictation_data() { themeRows(); }
    void widenedWindowEndsTheCompactEditorsDictation()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        const std::unique_ptr<DictationRig> rig = dictationRig();
        FakeRecorder *recorder = rig->recorder;
        auto screen = open(false, {}, rig->editing());
        settle(*screen);
        QWidget *root = screen->root.get();
        const QString codigo = screen->model->sections().first().codigo;
        QWidget *pencil = visible(root, QStringLiteral("note-edit-") + codigo);
        QVERIFY(pencil);
        QTest::mouseClick(pencil, Qt::LeftButton, {}, pencil->rect().center());
        settle(*screen);
        QVERIFY(shown(root, QStringLiteral("note-section-editor-page")));
        const QString before = editorText(root);
        auto *tile = visible<TapSurface>(root, NotaGeneralEditing::busyDictado());
        QVERIFY(tile);
        clickOn(tile);
        QVERIFY(spinUntil([&] { return recorder->isOpen() && screen->model->editing().dictando(); }));
        const QByteArray said = pcm(devdictado::bytesPerSecond * 2, 1);
        recorder->deliver(said);
        QVERIFY(spinUntil([&] { return editorText(root).size() > before.size(); }));

        screen->root->setHasSidebar(true);
        screen->root->resize(1280, 800);
        QVERIFY(spinUntil([&] { return screen->view->layoutHost()->showsDesktop(); }));
        QVERIFY(spinUntil([&] { return !recorder->isOpen(); }));
        QVERIFY(spinUntil([&] {
            return !screen->model->editing().dictando() && !screen->model->editing().procesandoDictado();
        }));
        settle(*screen);
        // The same section stays open in place, holding what was dictated.
        QCOMPARE(screen->model->seccionEditando(), std::optional<QString>(codigo));
        auto *editor = visible<NoteEditor>(root, QStringLiteral("note-section-editor"));
        QVERIFY(editor && screen->view->desktop()->isAncestorOf(editor));
        QVERIFY(!editor->textEdit()->isReadOnly());
        const QString final = devdictado::textoFinal(said.size());
        QVERIFY2(editorText(root).contains(final), qPrintable(editorText(root)));
        QVERIFY(editorText(root).startsWith(before.trimmed()));
        save(*screen, QStringLiteral("widened-after-dictation"), dark);

        // Saved from the desktop editor, the dictated text is the section's.
        clickOn(visible(root, QStringLiteral("note-editor-save")));
        QVERIFY(spinUntil([&] { return !screen->model->seccionEditando(); }));
        QVERIFY(spinUntil([&] {
            const std::optional<Json> &nota = _server->sessions().find(kSesion)->nota;
            return nota && QString::fromStdString(nota->dump()).contains(final);
        }));
    }

    // A snackbar while the compact section editor is open rests above its
    // "Cancelar" and "Guardar", so a tap on them reaches them; back on the
    // note page it rests above that page's bottom bar too.
    void compactEditorsButtonsStayReachableUnderASnackbar_data() { themeRows(); }
    void compactEditorsButtonsStayReachableUnderASnackbar()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        auto screen = open(false);
        settle(*screen);
        QWidget *root = screen->root.get();
        auto *host = new core::OverlayHost(root);
        auto *snackbars = new core::SnackbarService(*_clock);
        snackbars->attach(host);
        core::locator().replace<core::SnackbarService>(snackbars);
        screen->model->editSection(screen->model->sections().first());
        settle(*screen);
        QVERIFY(shown(root, QStringLiteral("note-section-editor-page")));

        const QString message = QStringLiteral("Se cortó la conexión. Seguí dictando: lo enviamos cuando vuelva.");
        screen->model->notaSnackbar(message);
        QCOMPARE(snackbars->currentMessage(), message);
        auto *bar = host->findChild<QWidget *>(QStringLiteral("snackbar"));
        QVERIFY(bar && bar->isVisible());
        auto areaOf = [&](QWidget *widget) { return QRect(widget->mapTo(root, QPoint()), widget->size()); };
        auto reachable = [&](QWidget *widget) {
            QWidget *hit = root->childAt(widget->mapTo(root, widget->rect().center()));
            return hit == widget || widget->isAncestorOf(hit);
        };
        for (const QString &name : {QStringLiteral("note-editor-cancel"), QStringLiteral("note-editor-save")}) {
            QWidget *button = visible(root, name);
            QVERIFY2(button, qPrintable(name));
            QVERIFY2(!areaOf(bar).intersects(areaOf(button)), qPrintable(name));
            QVERIFY2(reachable(button), qPrintable(name));
        }
        save(*screen, QStringLiteral("compact-editor-snackbar"), dark);

        clickOn(visible(root, QStringLiteral("note-editor-cancel")));
        QVERIFY(spinUntil([&] { return !shown(root, QStringLiteral("note-section-editor-page")); }));
        settle(*screen);
        QWidget *pageBar = visible(root, QStringLiteral("note-bottom-bar"));
        QVERIFY(pageBar);
        screen->model->notaSnackbar(message);
        // The first snackbar's widget is gone before the new one is looked up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bar = host->findChild<QWidget *>(QStringLiteral("snackbar"));
        QVERIFY(bar && bar->isVisible());
        QVERIFY(!areaOf(bar).intersects(areaOf(pageBar)));
        QVERIFY(reachable(visible(root, QStringLiteral("note-approve"))));
    }

    // A photo of the note that did not load offers "Reintentar" in the
    // section editor of both layouts; choosing it brings the photo.
    void editorRetriesAFailedPhoto_data() { layoutAndThemeRows(); }
    void editorRetriesAFailedPhoto()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        // The demo draft's first section holds a photo whose address no
        // longer answers: it shows as failed.
        _server->faults().status(QByteArrayLiteral("/dev/imagenes/img-demo-1/*"), 404, 1000);
        auto screen = open(desktop);
        settle(*screen);
        screen->model->editSection(screen->model->sections().first());
        settle(*screen);
        auto *editor = visible<NoteEditor>(screen->root.get(), QStringLiteral("note-section-editor"));
        QVERIFY(editor);
        QTextEdit *text = editor->textEdit();
        NoteImageState *state = nullptr;
        QVERIFY(spinUntil([&] {
            for (NoteImageState *s : editor->images()->states())
                if (s->imagenId() == QStringLiteral("img-demo-1"))
                    state = s;
            return state != nullptr;
        }));
        QVERIFY(state->failed());
        QVERIFY(state->canRetry());
        // Where the photo's box is in the text, and "Reintentar" in it.
        int at = -1;
        for (QTextBlock block = text->document()->begin(); block.isValid() && at < 0; block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    at = it.fragment().position();
        QVERIFY(at >= 0);
        QTextCursor cursor(text->document());
        cursor.setPosition(at);
        text->ensureCursorVisible();
        settle(*screen);
        const QRect caret = text->cursorRect(cursor);
        const QSizeF box = state->sizeFor(std::max(1.0, text->document()->textWidth() - 4));
        const QRectF retry = state->retryRect(QRectF(QPointF(caret.left(), caret.bottom() - box.height() + 1), box));
        QVERIFY(!retry.isEmpty());
        save(*screen, QStringLiteral("editor-failed-photo-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")), dark);
        const QByteArray address = (QStringLiteral("/api/app/nota-clinica/") + kSesion
                                    + QStringLiteral("/imagen-url/img-demo-1")).toUtf8();
        const qsizetype asked = _server->requestsTo(address).size();
        _server->faults().clear();
        clickOn(text->viewport(), retry.center().toPoint());
        QVERIFY(spinUntil([&] { return _server->requestsTo(address).size() == asked + 1; }));
        // The fresh address reaches the editor, which draws the photo.
        QVERIFY(spinUntil([&] {
            for (NoteImageState *s : editor->images()->states())
                if (s->imagenId() == QStringLiteral("img-demo-1") && s->showsImage())
                    return true;
            return false;
        }));
    }

    // A photo of the note stays a photo when the note is applied again
    // (a conflict settled either way, a regeneration announced by the hub):
    // never shown as failed with nothing asked. Saved over, the server's
    // answer names the photo without an address, so one is asked for; a
    // reload reads the note with fresh addresses; the hub's note names none,
    // and the photo keeps the address it was shown with.
    void aPhotoOutlivesANoteAppliedWithoutItsAddress_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("how");
        for (const bool desktop : {false, true})
            for (const char *how : {"conflict, saved over", "conflict, reloaded", "regeneration"})
                QTest::addRow("%s %s", desktop ? "desktop" : "compact", how) << desktop << QString::fromLatin1(how);
    }

    void aPhotoOutlivesANoteAppliedWithoutItsAddress()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, how);
        putNote(3);
        core::DialogService dialogs;
        auto screen = open(desktop, {}, {}, &dialogs);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        QWidget *root = screen->root.get();
        QVERIFY(spinUntil([&] { return photoShows(root, QStringLiteral("img-demo-1")); }));
        const QByteArray address = (QStringLiteral("/api/app/nota-clinica/") + kSesion
                                    + QStringLiteral("/imagen-url/img-demo-1")).toUtf8();
        const qsizetype asked = _server->requestsTo(address).size();
        const QList<NoteImageState *> before = shownPhotos(root, QStringLiteral("img-demo-1"));
        QCOMPARE(before.size(), 1);
        const std::optional<QString> shownWith = before.first()->currentUrl();
        QVERIFY(shownWith);
        testing_support::PersonWalk walk(root);
        if (how.startsWith(u"conflict")) {
            // Another copy of the program saves another section first.
            SessionNoteViewModel::Services s;
            s.sesiones = _sesiones.get();
            s.hub = _hub;
            s.scheduler = _clock.get();
            s.clock = _clock.get();
            s.navigation = _navigation;
            auto otra = std::make_unique<SessionNoteViewModel>(kSesion, s);
            otra->watchTranscription();
            QVERIFY(spinUntil([&] { return otra->notaCargada(); }));
            screen->model->editSection(screen->model->sections()[1]);
            NoteTextController *mine = screen->model->editor(QStringLiteral("O"));
            mine->replaceText(0, mine->length(), QStringLiteral("Objetivo escrito en esta copia."));
            otra->editSection(otra->sections()[2]);
            NoteTextController *theirs = otra->editor(QStringLiteral("A"));
            theirs->replaceText(0, theirs->length(), QStringLiteral("Análisis escrito en la otra copia."));
            QVERIFY(runSync(otra->guardarSeccion()));
            core::spawn([](SessionNoteViewModel *m) -> core::Task<> { co_await m->guardarSeccion(); }(screen->model),
                        "test.guardar");
            const QString button = how.endsWith(u"saved over") ? QStringLiteral("dialog-main")
                                                               : QStringLiteral("dialog-secondary");
            QVERIFY2(walk.waitFor(button), qPrintable(walk.why()));
            QVERIFY2(walk.click(button), qPrintable(walk.why()));
            QVERIFY(spinUntil([&] { return !screen->model->preguntandoConflicto() && !screen->model->guardandoSeccion(); }));
            QVERIFY(spinUntil([&] { return bodyOf(*screen->model, QStringLiteral("A")).contains(u"otra copia"); }));
            if (how.endsWith(u"reloaded")) {
                // The section stays open with this copy's text, to be applied
                // again; left without saving, the note shows.
                QVERIFY(editorText(root).contains(u"esta copia"));
                runSync(screen->model->cancelarEdicion());
            }
        } else {
            runSync(screen->model->regenerar({}));
            QVERIFY(spinUntil([&] { return _hub->ownersOf(kSesion).contains(QStringLiteral("screen")); }));
            // The hub announces the finished note as the server keeps it:
            // its photos without addresses.
            Json nota = *_server->sessions().find(kSesion)->nota;
            nota["estado"] = 3;
            _server->sessions().find(kSesion)->nota = nota;
            devnotes::notesHub(*_server).sendToGroup(devnotes::sessionGroup(kSesion), QStringLiteral("NotaLista"),
                                                    Json::array({kSesion.toStdString(), nota}));
            QVERIFY(spinUntil([&] { return screen->model->nota() && screen->model->nota()->estado() == 3; }));
        }
        settle(*screen);
        if (how.endsWith(u"saved over"))
            QVERIFY(spinUntil([&] { return _server->requestsTo(address).size() > asked; }));
        QVERIFY(spinUntil([&] { return photoShows(root, QStringLiteral("img-demo-1")); }));
        const QList<NoteImageState *> shown = shownPhotos(root, QStringLiteral("img-demo-1"));
        QVERIFY(!shown.isEmpty());
        for (NoteImageState *state : shown) {
            QVERIFY(!state->failed());
            QVERIFY(state->currentUrl());
            if (how.endsWith(u"reloaded"))
                QCOMPARE(*state->currentUrl(), screen->model->imagenUrls().value(QStringLiteral("img-demo-1")));
            else if (how == u"regeneration")
                QVERIFY(state->currentUrl() == shownWith || _server->requestsTo(address).size() > asked);
        }
    }

    // The session deleted from another copy while a section is open:
    // "Guardar" keeps the text, says the note is no longer on the server,
    // takes "Guardar" away and offers the text to copy.
    void aDeletedSessionOffersTheTextToCopy_data() { layoutAndThemeRows(); }
    void aDeletedSessionOffersTheTextToCopy()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        auto *clipboard = new FakeClipboard;
        core::locator().replace<Clipboard>(clipboard);
        auto screen = open(desktop);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Agregado después.")));
        const QString typed = editorText(root);
        QVERIFY(_server->sessions().remove(kSesion));
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-save-failure-action")), qPrintable(walk.why()));
        QVERIFY(walk.shows(QStringLiteral("La nota ya no está en el servidor")));
        QVERIFY(!walk.shows(QStringLiteral("intentá guardar de nuevo")));
        QVERIFY(!visible(root, QStringLiteral("note-editor-save")));
        QCOMPARE(editorText(root), typed);
        settle(*screen);
        save(*screen, QStringLiteral("deleted-session-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")),
             dark);
        QVERIFY2(walk.click(QStringLiteral("note-save-failure-action")), qPrintable(walk.why()));
        QCOMPARE(clipboard->copied.size(), 1);
        QVERIFY(clipboard->copied.first().endsWith(QStringLiteral("Agregado después.")));
        // Ctrl+S sends nothing either.
        const qsizetype requests = _server->requests().size();
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_S, Qt::ControlModifier));
        settle(*screen);
        QCOMPARE(_server->requests().size(), requests);
        QCOMPARE(editorText(root), typed);
    }

    // F5 (the compact page's refresh) on a note whose reload fails: the note
    // stays where it stood, a bar over the page says it could not be brought
    // up to date; its "Reintentar" failing again says when it tried, and
    // clears it once the server answers.
    void aFailedReloadIsSaidOverTheNote_data() { layoutAndThemeRows(); }
    void aFailedReloadIsSaidOverTheNote()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        auto screen = open(desktop);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        QVERIFY(!visible(root, QStringLiteral("note-reload-error")));
        auto *section = root->findChild<QWidget *>(QStringLiteral("note-edit-S"));
        QVERIFY(section);
        const QPoint stood = section->mapTo(root, QPoint(0, 0));
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        _server->faults().answerNext(path, DevReply::error(500, QStringLiteral("La nota no está disponible.")), 2);
        if (desktop)
            QVERIFY(walk.key(Qt::Key_F5));
        else
            runSync(screen->model->recargar());
        QVERIFY2(walk.waitFor(QStringLiteral("note-reload-error")), qPrintable(walk.why()));
        QVERIFY(walk.shows(QStringLiteral("No se pudo actualizar la nota.")));
        QVERIFY(visible(root, QStringLiteral("note-view")));
        QVERIFY(visible(root, QStringLiteral("note-edit-S")));
        settle(*screen);
        QCOMPARE(section->mapTo(root, QPoint(0, 0)), stood);
        save(*screen, QStringLiteral("reload-failed-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")),
             dark);
        auto *detail = root->findChild<TextLine *>(QStringLiteral("note-reload-error-detail"));
        QVERIFY(detail && !detail->text().contains(QStringLiteral("Lo intentamos de nuevo")));
        QVERIFY2(walk.click(QStringLiteral("note-reload-error-retry")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return detail->text().contains(QStringLiteral("Lo intentamos de nuevo a las ")); },
                              QStringLiteral("the retry that failed again")),
                 qPrintable(walk.describe()));
        settle(*screen);
        QCOMPARE(section->mapTo(root, QPoint(0, 0)), stood);
        QVERIFY2(walk.click(QStringLiteral("note-reload-error-retry")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("note-reload-error")), qPrintable(walk.why()));
        QVERIFY(visible(root, QStringLiteral("note-view")));
    }

    // A section opened and left as it was closes on Esc without asking,
    // also the one whose stored text the editor writes in its own form (a
    // photo with a caption); typing into it asks.
    void escOnAnUntouchedSectionAsksNothing_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("index");
        for (const bool desktop : {false, true})
            for (int index = 0; index < 4; ++index)
                QTest::addRow("%s section %d", desktop ? "desktop" : "compact", index) << desktop << index;
    }

    void escOnAnUntouchedSectionAsksNothing()
    {
        QFETCH(bool, desktop);
        QFETCH(int, index);
        putNote(3);
        core::DialogService dialogs;
        auto screen = open(desktop, {}, {}, &dialogs);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        screen->model->editSection(screen->model->sections()[index]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(!screen->model->edicionConCambios());
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QCOMPARE(host->openCount(), 0);
    }

    // ---- Compact sheets, title bar and editor ----------------------------------------------

    // The sheet frame of `type` once it is open.
    static QWidget *sheetFrame(core::OverlayHost *host, int type)
    {
        QWidget *found = nullptr;
        spinUntil([&] {
            found = host->findChild<QWidget *>(QStringLiteral("sheet-%1").arg(type));
            return found && found->isVisible();
        });
        return found;
    }

    static void dragHandle(QWidget *frame, int dy)
    {
        QWidget *handle = frame->findChild<QWidget *>(core::OverlayHost::grabHandleName());
        QVERIFY(handle);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, dy));
    }

    // Reasoning and versions open as bottom sheets at 55 %, dragged between 35 % and 85 %.
    void compactReasoningAndVersionsAreDraggableSheets()
    {
        putNote(3);
        Json version = Json::object();
        version["id"] = "ver-anterior";
        version["numeroVersion"] = 1;
        version["estado"] = 3;
        version["estiloNota"] = 1;
        version["enfoqueTerapeutico"] = 0;
        version["contenido"] = devnotes::demoDraftContent();
        version["generadaEn"] = "2025-12-31T21:00:00.000Z";
        version["razonamientoPasos"] = Json::array();
        _server->sessions().find(kSesion)->versiones = {version};
        auto screen = open(false);
        settle(*screen);
        auto *host = new core::OverlayHost(screen->root.get());
        core::locator().replace<core::BottomSheetService>(new core::BottomSheetService(host));
        const int height = host->height();

        QVERIFY(screen->root->findChild<AppButton *>(QStringLiteral("note-reasoning"))->tap());
        QWidget *frame = sheetFrame(host, 2001);
        QVERIFY(frame);
        QCOMPARE(frame->height(), qRound(height * 0.55));
        QVERIFY(frame->findChild<RazonamientoCard *>());
        dragHandle(frame, -2000);
        QTRY_COMPARE(frame->height(), qRound(height * 0.85));
        dragHandle(frame, 2000);
        QTRY_COMPARE(frame->height(), qRound(height * 0.35));
        QVERIFY(frame->findChild<AppButton *>(QStringLiteral("razonamiento-cerrar"))->tap());
        QTRY_COMPARE(host->openCount(), 0);

        QVERIFY(screen->root->findChild<AppButton *>(QStringLiteral("note-versions"))->tap());
        frame = sheetFrame(host, 2002);
        QVERIFY(frame);
        QCOMPARE(frame->height(), qRound(height * 0.55));
        auto *sheet = frame->findChild<NoteVersionsSheet *>();
        QVERIFY(sheet);
        QVERIFY(spinUntil([&] { return !sheet->loading(); }));
        QWidget *row = nullptr;
        QVERIFY(spinUntil([&] { return (row = frame->findChild<QWidget *>(QStringLiteral("version-row"))) != nullptr; }));
        QVERIFY(static_cast<AppCard *>(row)->tap());
        // The sheet closes first, then the earlier version is shown.
        QTRY_COMPARE(host->openCount(), 0);
        QVERIFY(screen->model->versionVista());
        QCOMPARE(screen->model->versionVista()->id(), QStringLiteral("ver-anterior"));
        QTRY_VERIFY(shown(screen->root.get(), QStringLiteral("note-back-to-current")));
    }

    // The title bar collapses as the note scrolls; the note's offset comes back after another tab.
    void compactTitleBarAndScrollPosition()
    {
        putNote(3);
        auto screen = open(false, QSize(420, 700));
        settle(*screen);
        auto *compact = screen->root->findChild<SessionNoteCompact *>();
        QVERIFY(compact);
        CollapsingTitleBar *bar = compact->titleBar();
        QCOMPARE(bar->titleLine()->text(), screen->model->tituloVisible());
        QVERIFY(shown(bar, QStringLiteral("note-chip")));
        QVERIFY(shown(bar, QStringLiteral("note-delete")));
        const double expanded = bar->currentHeight();
        QScrollBar *scroll = compact->screen()->scrollArea()->verticalScrollBar();
        QVERIFY(scroll->maximum() > 400);
        scroll->setValue(400);
        QTRY_VERIFY(bar->currentHeight() < expanded);
        QCOMPARE(bar->currentHeight(), CollapsingTitleBar::kCollapsedHeight);

        screen->model->selectTab(1);
        settle(*screen);
        screen->model->selectTab(0);
        QTRY_COMPARE(scroll->value(), 400);
        QVERIFY_GEOMETRY(screen->root.get());
    }

    // The compact section editor has the note toolbar over the section's own text.
    void compactEditorHasTheNoteToolbar()
    {
        putNote(3);
        auto screen = open(false);
        settle(*screen);
        const ui::NoteSection first = screen->model->sections().first();
        screen->model->editSection(first);
        settle(*screen);
        auto *toolbar = screen->root->findChild<NoteToolbar *>(QStringLiteral("note-toolbar"));
        QVERIFY(toolbar);
        QVERIFY(toolbar->isVisible());
        QCOMPARE(toolbar->params().controller, screen->model->editor(first.codigo));
        QVERIFY(toolbar->params().onImagen);
        QVERIFY(shown(screen->root.get(), QStringLiteral("note-hide-keyboard")));
        runSync(screen->model->cancelarEdicion());
        settle(*screen);
        QVERIFY(!toolbar->isVisible());
    }

    // ---- The risk pager ---------------------------------------------------------------------

    void riskPagerPagesAndFollowsTheCount()
    {
        RiskPager::Params p;
        p.riesgos = {riesgo(QStringLiteral("ideacion_suicida"), QStringLiteral("alta"), QStringLiteral("Ideación pasiva."),
                            QStringLiteral("más fácil no despertarme"), 20)};
        RiskPager pager(p);
        pager.resize(380, 300);
        pager.show();
        QVERIFY(pager.isVisible());
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-count"))->text(), QStringLiteral("1 riesgo"));
        QVERIFY(!pager.findChild<QWidget *>(QStringLiteral("risk-position"))->isVisible());
        p.riesgos.append(riesgo(QStringLiteral("consumo_de_sustancias"), QString(), QStringLiteral("Consumo ocasional."),
                                QString(), std::nullopt));
        p.riesgos.append(riesgo(QStringLiteral("aislamiento"), QStringLiteral("baja"), QString(), QStringLiteral("no salgo"), 3));
        pager.setParams(p);
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-count"))->text(), QStringLiteral("3 riesgos"));
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-position"))->text(), QStringLiteral("1 de 3"));
        // The header reads as one line: icon, title, position and buttons on one middle.
        QCoreApplication::processEvents();
        const auto middle = [&](const QString &name) {
            QWidget *part = pager.findChild<QWidget *>(name);
            return part->mapTo(&pager, part->rect().center()).y();
        };
        auto *icon = pager.findChild<QWidget *>(QStringLiteral("risk-count"))->parentWidget()->findChild<IconGlyph *>();
        QVERIFY(icon);
        const int iconMiddle = icon->mapTo(&pager, icon->rect().center()).y();
        for (const QString &name : {QStringLiteral("risk-count"), QStringLiteral("risk-position"), QStringLiteral("risk-next")})
            QVERIFY2(std::abs(middle(name) - iconMiddle) <= 1, qPrintable(name + QStringLiteral(": %1 against %2").arg(middle(name)).arg(iconMiddle)));
        pager.goTo(2);
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-position"))->text(), QStringLiteral("3 de 3"));
        pager.goTo(3); // outside: ignored
        QCOMPARE(pager.currentIndex(), 2);
        p.riesgos.removeLast();
        pager.setParams(p);
        QCOMPARE(pager.currentIndex(), 1);
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-position"))->text(), QStringLiteral("2 de 2"));
        p.riesgos.clear();
        pager.setParams(p);
        QVERIFY(!pager.isVisible());
    }

    // With animations on, a page slides in over 220 ms and then leaves the real page alone.
    void riskPagerSlidesToTheNextPage()
    {
        // The switch goes back to what it was, unset included: setting it to
        // "" would leave motion on for every later test of a program run by
        // hand, outside ctest's environment.
        const bool wasSet = qEnvironmentVariableIsSet("HALVORA_NO_ANIMATIONS");
        const QByteArray before = qgetenv("HALVORA_NO_ANIMATIONS");
        const auto restore = qScopeGuard([wasSet, before] {
            if (wasSet)
                qputenv("HALVORA_NO_ANIMATIONS", before);
            else
                qunsetenv("HALVORA_NO_ANIMATIONS");
        });
        qputenv("HALVORA_NO_ANIMATIONS", "0");
        RiskPager::Params p;
        p.riesgos = {riesgo(QStringLiteral("ideacion_suicida"), QStringLiteral("alta"), QStringLiteral("Ideación pasiva."),
                            QStringLiteral("más fácil no despertarme"), 20),
                     riesgo(QStringLiteral("aislamiento"), QStringLiteral("baja"), QString(), QStringLiteral("no salgo"), 3)};
        RiskPager pager(p);
        pager.resize(380, 300);
        pager.show();
        QElapsedTimer timer;
        timer.start();
        pager.goTo(1);
        QVERIFY(pager.sliding());
        QVERIFY(pager.findChild<QWidget *>(QStringLiteral("risk-page-slide"))->isVisible());
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-position"))->text(), QStringLiteral("2 de 2"));
        QTRY_VERIFY_WITH_TIMEOUT(!pager.sliding(), 3000);
        QVERIFY(timer.elapsed() >= RiskPager::kPageMs - 20);
        // Without motion the page changes at once, whatever the environment says.
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        pager.goTo(0);
        QVERIFY(!pager.sliding());
    }

    void riskTexts_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("tipoLabel");
        QTest::addColumn<QString>("severidad");
        QTest::addColumn<QString>("severidadLabel");
        QTest::newRow("suicidal") << "ideacion_suicida" << "Ideación suicida" << "alta" << "Alta";
        QTest::newRow("attempt") << " Intento_Suicida_Atribuido " << "Intento suicida atribuido" << "" << "Media";
        QTest::newRow("words") << "consumo_de_sustancias" << "Consumo de sustancias" << "BAJA" << "Baja";
        QTest::newRow("empty") << "__" << "Riesgo" << "crítica" << "Crítica";
        QTest::newRow("blank") << "" << "Riesgo" << "media" << "Media";
    }

    void riskTexts()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, tipoLabel);
        QFETCH(QString, severidad);
        QFETCH(QString, severidadLabel);
        QCOMPARE(ui::etiquetaTipoRiesgo(tipo), tipoLabel);
        QCOMPARE(ui::etiquetaSeveridad(severidad), severidadLabel);
    }

    void riskText()
    {
        QCOMPARE(ui::textoRiesgo(riesgo({}, {}, QStringLiteral("Desc."), QStringLiteral("cita"), 4)),
                 QStringLiteral("Desc. “cita” (ver 4)"));
        QCOMPARE(ui::textoRiesgo(riesgo({}, {}, QStringLiteral("Dijo la cita."), QStringLiteral("la cita"), 4)),
                 QStringLiteral("Dijo la cita."));
        QCOMPARE(ui::textoRiesgo(riesgo({}, {}, QString(), QStringLiteral("«ya citada»"), std::nullopt)),
                 QStringLiteral("«ya citada»"));
        QCOMPARE(ui::textoRiesgo(riesgo({}, {}, QStringLiteral("Solo."), QString(), 2)), QStringLiteral("Solo."));
    }

    // ---- The versions list ----------------------------------------------------------------------

    void versionsList()
    {
        models::NotaVersionDto::Fields actual;
        actual.id = QStringLiteral("actual");
        actual.numeroVersion = 3;
        models::NotaVersionDto::Fields earlier;
        earlier.id = QStringLiteral("v1");
        earlier.numeroVersion = 1;
        earlier.estiloNota = 1;
        earlier.marcoNombre = QStringLiteral("Mi marco");
        earlier.generadaEn = QDateTime::fromString(QStringLiteral("2026-01-05T13:07:00.000Z"), Qt::ISODateWithMs);
        std::optional<std::optional<models::NotaVersionDto>> chosen;
        NoteVersionsSheet::Params p;
        p.actual = models::NotaVersionDto(actual);
        p.vistaId = QStringLiteral("v1");
        p.cargar = [earlier] { return versionsOf({models::NotaVersionDto(earlier)}); };
        p.onSelect = [&](std::optional<models::NotaVersionDto> v) { chosen = v; };
        NoteVersionsSheet sheet(p);
        sheet.resize(380, 500);
        sheet.show();
        QVERIFY(spinUntil([&] { return !sheet.loading(); }));
        const auto rows = sheet.findChildren<QWidget *>(QStringLiteral("version-row"));
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0]->property("selected").toBool());
        QVERIFY(!sheet.findChild<QWidget *>(QStringLiteral("version-row-actual"))->property("selected").toBool());
        QCOMPARE(NoteVersionsSheet::estiloYMarco(models::NotaVersionDto(earlier)), QStringLiteral("DAP · Mi marco"));
        QCOMPARE(NoteVersionsSheet::fecha(models::NotaVersionDto(actual)), QStringLiteral("Sin fecha de generación"));
        QTest::mouseClick(sheet.findChild<QWidget *>(QStringLiteral("version-row-actual")), Qt::LeftButton);
        QVERIFY(chosen.has_value());
        QVERIFY(!chosen->has_value());

        NoteVersionsSheet::Params none = p;
        none.cargar = [] { return versionsOf({}); };
        NoteVersionsSheet empty(none);
        QVERIFY(spinUntil([&] { return !empty.loading(); }));
        QVERIFY(empty.findChild<QWidget *>(QStringLiteral("note-versions-empty")));

        // A list that could not be read (a 404 as much as a 500) is no
        // "no earlier versions": it says so, and "Reintentar" asks again;
        // failing again, it says when it tried.
        for (const int status : {404, 500}) {
            int asked = 0;
            NoteVersionsSheet::Params failing = p;
            failing.cargar = [status, &asked] { return versionsFailing(status, &asked); };
            NoteVersionsSheet unread(failing);
            unread.resize(380, 500);
            unread.show();
            QVERIFY(spinUntil([&] { return !unread.loading(); }));
            QVERIFY(!unread.findChild<QWidget *>(QStringLiteral("note-versions-empty")));
            auto *message = unread.findChild<TextLine *>(QStringLiteral("note-versions-failed-message"));
            QVERIFY(message && message->isVisible());
            QCOMPARE(message->text(), NoteVersionsSheet::failedText());
            // The current version stays, to choose.
            QVERIFY(unread.findChild<QWidget *>(QStringLiteral("version-row-actual"))->isVisible());
            auto *retry = unread.findChild<QWidget *>(QStringLiteral("note-versions-retry"));
            QVERIFY(retry && retry->isVisible());
            QTest::mouseClick(retry, Qt::LeftButton);
            QVERIFY(spinUntil([&] { return asked == 2 && !unread.loading(); }));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            auto *detail = unread.findChild<TextLine *>(QStringLiteral("note-versions-failed-detail"));
            QVERIFY(detail);
            QVERIFY2(detail->text().contains(QStringLiteral("Lo intentamos de nuevo a las ")), qPrintable(detail->text()));
            QVERIFY_GEOMETRY(&unread);
        }
    }

    // ---- Desktop: the section edited in place -----------------------------------------------------

    // A click on a card's text opens its editor in place, with the toolbar
    // and without the capture bar; while it is open no other card opens.
    void desktopEditorOpensInPlaceFromTheCard()
    {
        putNote(3);
        auto screen = open(true);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-O")), qPrintable(walk.why()));
        auto *card = walk.find<AppCard>(QStringLiteral("note-section-O"));
        QCOMPARE(card->findChild<TextLine *>(QStringLiteral("note-section-caption"))->text(), QStringLiteral("O · Objetivo"));
        // A click on the card's text.
        QVERIFY2(walk.click(QStringLiteral("note-section-O")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editing-O")), qPrintable(walk.why()));
        QCOMPARE(screen->model->seccionEditando(), std::optional<QString>(QStringLiteral("O")));
        auto *toolbar = walk.find<NoteToolbar>(QStringLiteral("note-toolbar"));
        QVERIFY(toolbar);
        QCOMPARE(toolbar->params().controller, screen->model->editor(QStringLiteral("O")));
        QVERIFY(!toolbar->params().onImagen);
        QVERIFY(!root->findChild<NotaCaptureBar *>());
        QCOMPARE(walk.find<AppButton>(QStringLiteral("note-editor-save"))->params().label, QStringLiteral("Guardar"));
        QVERIFY(!walk.find(QStringLiteral("note-editor-position")));
        // Italic from the toolbar on the typed words.
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY2(walk.click(QStringLiteral("note-italic")), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral(" Mirada esquiva.")));
        // Other cards neither show their edit button nor open on a click.
        QVERIFY(!walk.find(QStringLiteral("note-edit-S")));
        QVERIFY2(walk.click(QStringLiteral("note-section-S")), qPrintable(walk.why()));
        settle(*screen);
        QCOMPARE(screen->model->seccionEditando(), std::optional<QString>(QStringLiteral("O")));
        QVERIFY_GEOMETRY(root);
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY2(screen->model->sections()[1].cuerpo.contains(QRegularExpression(QStringLiteral("[*_]\\s*Mirada esquiva\\.\\s*[*_]"))),
                 qPrintable(screen->model->sections()[1].cuerpo));
        QVERIFY2(walk.waitFor(QStringLiteral("note-edit-S")), qPrintable(walk.why()));
    }

    // A walk through "Editar todo": each section in place with "Sección i de
    // n", bold from the toolbar, typed text, "Guardar y seguir" until the
    // last, which reads "Guardar"; every section reaches the server.
    void desktopEditAllWalksThroughEverySection()
    {
        putNote(3);
        auto screen = open(true);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-S")), qPrintable(walk.why()));
        auto *desktop = screen->root->findChild<SessionNoteDesktop *>();
        QVERIFY(desktop->acciones().contains(SessionNoteDesktop::Accion::editarTodo));
        screen->model->editAll();
        const QList<ui::NoteSection> sections = screen->model->sections();
        QVERIFY(sections.size() >= 3);
        for (int i = 0; i < sections.size(); ++i) {
            QVERIFY2(walk.waitFor(QStringLiteral("note-section-editing-") + sections[i].codigo), qPrintable(walk.why()));
            QVERIFY2(walk.shows(QStringLiteral("Sección %1 de %2").arg(i + 1).arg(sections.size())), qPrintable(walk.describe()));
            const bool last = i + 1 == sections.size();
            QCOMPARE(walk.find<AppButton>(QStringLiteral("note-editor-save"))->params().label,
                     last ? QStringLiteral("Guardar") : QStringLiteral("Guardar y seguir"));
            QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
            QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
            if (i == 0)
                QVERIFY2(walk.click(QStringLiteral("note-bold")), qPrintable(walk.why()));
            QVERIFY(walk.type(QStringLiteral(" Revisado %1.").arg(i + 1)));
            QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
            QVERIFY(walk.waitFor([&] { return !screen->model->guardandoSeccion(); }));
        }
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        const Json stored = (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"];
        for (int i = 0; i < sections.size(); ++i)
            QVERIFY2(QString::fromStdString(stored[i]["cuerpo"].get<std::string>()).contains(QStringLiteral("Revisado %1.").arg(i + 1)),
                     qPrintable(sections[i].codigo));
        QVERIFY(QString::fromStdString(stored[0]["cuerpo"].get<std::string>()).contains(QStringLiteral("**")));
    }

    // Esc with typed text asks first; "Seguir editando" keeps the text, "Descartar" drops it.
    void escWithUnsavedTextAsksFirst_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("todo");
        QTest::newRow("compact section") << false << false;
        QTest::newRow("desktop section") << true << false;
        QTest::newRow("desktop edit all") << true << true;
    }

    void escWithUnsavedTextAsksFirst()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, todo);
        putNote(3);
        core::DialogService dialogs;
        auto screen = open(desktop, {}, {}, &dialogs);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        if (todo)
            screen->model->editAll();
        else
            screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        // The editor page is laid out before it is clicked.
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Sin guardar")));
        QWidget *root = screen->root.get();
        const QString typed = editorText(root);
        QVERIFY2(typed.contains(QStringLiteral("Sin guardar")), qPrintable(walk.focusName() + QStringLiteral(" | ") + typed + QStringLiteral(" | ") + walk.describe()));
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("¿Descartar los cambios?")), qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY(screen->model->seccionEditando());
        QCOMPARE(editorText(root), typed);
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
        // Asked again, "Descartar": the editor closes and the text is as before.
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY(!screen->model->sections()[todo ? 0 : 1].cuerpo.contains(QStringLiteral("Sin guardar")));
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
    }

    // Leaving the route by other means (a sidebar entry) with typed text in
    // an open section asks first; "Seguir editando" stays, "Descartar" leaves.
    void leavingWithTypedTextAsksFirst()
    {
        putNote(3);
        core::DialogService dialogs;
        CurrentRouteService routes;
        auto screen = open(true, {}, {}, &dialogs, &routes);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral(" Sin guardar")));
        for (const bool descartar : {false, true}) {
            auto answer = std::make_shared<std::optional<bool>>();
            core::spawn([](CurrentRouteService *r, std::shared_ptr<std::optional<bool>> out) -> core::Task<> {
                *out = co_await r->confirmLeave();
            }(&routes, answer), "test.confirmLeave");
            const QString button = descartar ? QStringLiteral("dialog-main") : QStringLiteral("dialog-secondary");
            QVERIFY2(walk.waitFor(button), qPrintable(walk.why()));
            QVERIFY2(walk.click(button), qPrintable(walk.why()));
            QVERIFY(walk.waitFor([&] { return answer->has_value(); }, QStringLiteral("the answer")));
            QCOMPARE(**answer, descartar);
            QCOMPARE(screen->model->seccionEditando().has_value(), !descartar);
        }
        // Nothing typed: leaving asks nothing.
        auto answer = std::make_shared<std::optional<bool>>();
        core::spawn([](CurrentRouteService *r, std::shared_ptr<std::optional<bool>> out) -> core::Task<> {
            *out = co_await r->confirmLeave();
        }(&routes, answer), "test.confirmLeave");
        QVERIFY(walk.waitFor([&] { return answer->has_value(); }, QStringLiteral("the answer")));
        QVERIFY(**answer);
        QCOMPARE(host->openCount(), 0);
    }

    // A section save the server does not take (an error answer, a dropped
    // connection) keeps the editor open with the text and says under it what
    // happened and what to do; each way of leaving then asks first, and
    // "Seguir editando" keeps the page, the editor and the text.
    void failedSaveSaysSoAndLeavingAsks_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("leaving");
        QTest::newRow("compact 500, back") << false << "500" << "back";
        QTest::newRow("compact drop, sidebar") << false << "drop" << "sidebar";
        QTest::newRow("compact 500, Esc") << false << "500" << "esc";
        QTest::newRow("compact drop, closing the window") << false << "drop" << "close";
        QTest::newRow("desktop 500, sidebar") << true << "500" << "sidebar";
        QTest::newRow("desktop drop, back") << true << "drop" << "back";
        QTest::newRow("desktop drop, Esc") << true << "drop" << "esc";
        QTest::newRow("desktop 500, closing the window") << true << "500" << "close";
    }

    void failedSaveSaysSoAndLeavingAsks()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, fault);
        QFETCH(QString, leaving);
        putNote(3);
        core::DialogService dialogs;
        CurrentRouteService routes;
        routes.observe(*_navigation);
        auto screen = open(desktop, {}, {}, &dialogs, &routes);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        // Closing the window asks the route guards, as the main window does.
        core::AppLifecycle lifecycle;
        lifecycle.watch(screen->root.get());
        const auto removeCloseGuard = lifecycle.addCloseRequestHandler([&routes]() { return routes.confirmLeave(); });
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Escrito sin red")));
        QWidget *root = screen->root.get();
        const QString typed = editorText(root);
        QVERIFY(typed.contains(QStringLiteral("Escrito sin red")));

        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        const int putsBefore = int(_server->requests().size());
        if (fault == u"drop")
            _server->faults().drop(path, 5);
        else
            _server->faults().status(path, 500, 5);
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-save-failure-text")), qPrintable(walk.why()));
        QVERIFY(int(_server->requests().size()) > putsBefore);
        // On screen by the next frame, wherever the editor stood on the page.
        QVERIFY2(spinUntil([&] {
                     return walk.shows(QStringLiteral("No se pudo guardar la sección. Lo que escribiste sigue acá; intentá "
                                                      "guardar de nuevo."));
                 }),
                 qPrintable(walk.describe()));
        // The reason comes from the application's error text, whatever its wording.
        auto *detail = visible<TextLine>(root, QStringLiteral("note-save-failure-detail"));
        QVERIFY(detail && !detail->text().isEmpty());
        QCOMPARE(detail->text(), screen->model->falloGuardado()->detalle);
        QVERIFY(screen->model->seccionEditando());
        QCOMPARE(editorText(root), typed);
        save(*screen, QStringLiteral("save-failed-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")),
             false);

        auto answer = std::make_shared<std::optional<bool>>();
        if (leaving == u"sidebar") {
            core::spawn([](CurrentRouteService *r, std::shared_ptr<std::optional<bool>> out) -> core::Task<> {
                *out = co_await r->confirmLeave();
            }(&routes, answer), "test.confirmLeave");
        } else if (leaving == u"back") {
            core::spawn(screen->model->goBack(), "test.goBack");
        } else if (leaving == u"esc") {
            QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
            QVERIFY(walk.key(Qt::Key_Escape));
        } else {
            root->close();
        }
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("¿Descartar los cambios?")), qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        settle(*screen);
        if (leaving == u"sidebar")
            QVERIFY(answer->has_value() && !**answer);
        QVERIFY(root->isVisible());
        QVERIFY(screen->model->seccionEditando());
        QCOMPARE(editorText(root), typed);
        QVERIFY(shown(root, QStringLiteral("note-save-failure-text")));
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));

        // Back on line, the same save goes through and the message goes.
        _server->faults().clear();
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY(!screen->model->falloGuardado());
        QVERIFY(screen->model->sections()[1].cuerpo.contains(QStringLiteral("Escrito sin red")));
        removeCloseGuard();
    }

    // ---- A note that does not load -------------------------------------------------------------

    // A refused or unreadable answer says the note could not be loaded, with
    // "Reintentar"; never the no-note card, whose button would write a new
    // note over the one that did not load.
    void aFailedLoadOffersRetryNeverGeneration_data() { layoutAndThemeRows(); }

    void aFailedLoadOffersRetryNeverGeneration()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        // Every load until the server mends (the first, after joining the room, when the hub connects).
        _server->faults().status(path, 500, 10);
        auto screen = open(desktop);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        QVERIFY2(walk.waitFor(QStringLiteral("note-load-error")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY(!shown(root, QStringLiteral("note-empty")));
        QVERIFY(!visible<AppButton>(root, QStringLiteral("note-generate")));
        QVERIFY(!shown(root, QStringLiteral("note-skeleton")));
        QVERIFY2(walk.shows(QStringLiteral("No se pudo cargar la nota.")), qPrintable(walk.describe()));
        auto *retry = visible<AppButton>(root, QStringLiteral("note-load-retry"));
        QVERIFY(retry);
        QCOMPARE(retry->params().label, QStringLiteral("Reintentar"));
        save(*screen, QStringLiteral("%1-load-failed").arg(desktop ? "desktop" : "compact"), dark);

        // The server answers again: "Reintentar" shows the note.
        _server->faults().clear();
        QVERIFY2(walk.click(QStringLiteral("note-load-retry")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-view")), qPrintable(walk.why()));
        QVERIFY(!shown(root, QStringLiteral("note-load-error")));
    }

    // The note first opened with the server away says so, with "Reintentar",
    // never a placeholder that loads for ever; when the server answers again
    // the note and the session's details (title, patient) come by themselves.
    void aFirstLoadOfflineSaysSoAndComesBackWithTheServer_data() { layoutAndThemeRows(); }

    void aFirstLoadOfflineSaysSoAndComesBackWithTheServer()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const QUrl base = _server->baseUrl();
        FakeScheduler *time = _clock.get();
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, *_clock);
        core::locator().replace<core::ConnectionWatch>(watch);
        putNote(3);
        _server->goAway();
        auto screen = open(desktop);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        QVERIFY2(walk.waitFor(QStringLiteral("note-load-error")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY(!shown(root, QStringLiteral("note-skeleton")));
        QVERIFY(!shown(root, QStringLiteral("note-empty")));
        QVERIFY2(walk.shows(QStringLiteral("No se pudo cargar la nota.")), qPrintable(walk.describe()));
        auto *retry = visible<AppButton>(root, QStringLiteral("note-load-retry"));
        QVERIFY(retry);
        QCOMPARE(retry->params().label, QStringLiteral("Reintentar"));
        save(*screen, QStringLiteral("%1-first-load-offline").arg(desktop ? "desktop" : "compact"), dark);

        _server->comeBack();
        _clock->advance(core::ConnectionWatch::probeIntervalMs);
        QVERIFY2(walk.waitFor(QStringLiteral("note-view")), qPrintable(walk.why()));
        QVERIFY(!shown(root, QStringLiteral("note-load-error")));
        if (desktop)
            QVERIFY2(spinUntil([&] {
                         return walk.shows(QStringLiteral("Ficha de Lucía")) && walk.shows(QStringLiteral("Nota de la sesión 8"));
                     }),
                     qPrintable(walk.describe()));
    }

    // F5 reloads the note in both layouts; on the desktop Ctrl+S saves the
    // open section from inside its text.
    void f5ReloadsAndCtrlSSaves_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("compact") << false;
        QTest::newRow("desktop") << true;
    }

    void f5ReloadsAndCtrlSSaves()
    {
        QFETCH(bool, desktop);
        putNote(3);
        auto screen = open(desktop);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        auto gets = [&] {
            int n = 0;
            for (const DevRequest &r : _server->requests())
                n += r.method == "GET" && r.path == path ? 1 : 0;
            return n;
        };
        // Written elsewhere meanwhile: F5 brings it.
        (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][0]["cuerpo"] = "Cambiado en otra copia.";
        const int before = gets();
        QVERIFY(walk.key(Qt::Key_F5));
        QVERIFY(spinUntil([&] { return gets() == before + 1; }));
        QVERIFY(spinUntil([&] { return screen->model->sections().first().cuerpo == u"Cambiado en otra copia."; }));

        screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Guardado con el teclado.")));
        // F5 from inside the section being written reloads the note; the
        // open editor keeps what was typed.
        if (desktop) {
            const int editing = gets();
            QVERIFY(walk.key(Qt::Key_F5));
            QVERIFY(spinUntil([&] { return gets() == editing + 1; }));
            settle(*screen);
            QVERIFY(screen->model->seccionEditando());
        }
        QVERIFY(walk.key(Qt::Key_S, Qt::ControlModifier));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY(screen->model->sections()[1].cuerpo.contains(QStringLiteral("Guardado con el teclado.")));
        QVERIFY(QString::fromStdString(
                    (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][1]["cuerpo"].get<std::string>())
                    .contains(QStringLiteral("Guardado con el teclado.")));
    }

    // ---- Two copies of the program on one note ------------------------------------------------------

    // A person edits a section while the same note is saved from another
    // copy of the program: "Guardar" asks, "Recargar la nota" keeps the typed
    // text in the editor with the other copy's quoted above it, and the next
    // save applies it.
    void anotherCopysSaveIsNeverOverwrittenUnasked_data() { layoutAndThemeRows(); }

    void anotherCopysSaveIsNeverOverwrittenUnasked()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        core::DialogService dialogs;
        CurrentRouteService routes;
        routes.observe(*_navigation);
        auto screen = open(desktop, desktop ? QSize(1280, 1100) : QSize(), {}, &dialogs, &routes);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        screen->model->editSection(screen->model->sections()[0]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Agregado en esta copia.")));
        const QString typed = editorText(root);

        // The other copy saves the same section.
        (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][0]["cuerpo"] = "Escrito en la otra copia.";
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("La nota cambió en otra copia de Halvora")), qPrintable(walk.describe()));
        QVERIFY(QString::fromStdString(
                    (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][0]["cuerpo"].get<std::string>())
                == u"Escrito en la otra copia.");
        save(*screen, QStringLiteral("%1-conflict-asked").arg(desktop ? "desktop" : "compact"), dark);
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-notice")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.shows(QStringLiteral("En la otra copia esta sección dice: Escrito en la otra copia.")),
                 qPrintable(walk.describe()));
        QCOMPARE(editorText(root), typed);
        save(*screen, QStringLiteral("%1-conflict-reloaded").arg(desktop ? "desktop" : "compact"), dark);

        // Re-applied with the keyboard: it goes over the reloaded note.
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_S, Qt::ControlModifier));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY(QString::fromStdString(
                    (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][0]["cuerpo"].get<std::string>())
                    .contains(QStringLiteral("Agregado en esta copia.")));
    }

    // The failure under the editor in both layouts and themes.
    void failedSaveScreenshots_data() { layoutAndThemeRows(); }

    void failedSaveScreenshots()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        // Tall enough that the open section's foot is on the picture.
        auto screen = open(desktop, desktop ? QSize(1280, 1440) : QSize());
        settle(*screen);
        screen->model->editSection(screen->model->sections()[1]);
        settle(*screen);
        _server->faults().status("/api/app/nota-clinica/" + kSesion.toUtf8(), 500, 5);
        runSync(screen->model->guardarSeccion());
        settle(*screen);
        QVERIFY(shown(screen->root.get(), QStringLiteral("note-save-failure-text")));
        save(*screen, QStringLiteral("save-failed-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")),
             dark);
    }

    // ---- Desktop menu and panels ------------------------------------------------------------------

    // "Más acciones" lists only what applies, in its order; an earlier version
    // shows the banner and no chip.
    void desktopMenuEntriesFollowTheNote()
    {
        putNote(3);
        auto screen = open(true);
        settle(*screen);
        auto *desktop = screen->root->findChild<SessionNoteDesktop *>();
        using A = SessionNoteDesktop::Accion;
        QCOMPARE(desktop->acciones(), (QList<A>{A::editarTodo, A::razonamiento, A::versiones, A::eliminar}));
        // The kit's menu: the entries in order, a divider, "Eliminar sesión" in the alert colour.
        desktop->openMenu();
        QStringList entries;
        for (QAction *action : desktop->menu()->actions())
            entries << (action->isSeparator() ? QStringLiteral("—") : action->text());
        QCOMPARE(entries, (QStringList{QStringLiteral("Editar todo"), QStringLiteral("Razonamiento de Halvora"),
                                       QStringLiteral("Versiones"), QStringLiteral("—"), QStringLiteral("Eliminar sesión")}));
        QVERIFY(AppMenu::isDanger(desktop->menu()->actions().last()));
        QVERIFY(!AppMenu::isDanger(desktop->menu()->actions().first()));
        desktop->menu()->close();
        models::NotaVersionDto::Fields v;
        v.id = QStringLiteral("v1");
        v.numeroVersion = 1;
        v.contenido = screen->model->nota()->contenido();
        screen->model->verVersion(models::NotaVersionDto(v));
        settle(*screen);
        QWidget *root = screen->root.get();
        QCOMPARE(desktop->acciones(), (QList<A>{A::razonamiento, A::versiones, A::eliminar}));
        QVERIFY(shown(root, QStringLiteral("note-version-banner")));
        QVERIFY(root->findChild<TextLine *>(QStringLiteral("note-version-banner-text"))->text().startsWith(QStringLiteral("Estás viendo la Versión 1")));
        QVERIFY(!shown(root, QStringLiteral("note-chip")));
        QVERIFY(!shown(root, QStringLiteral("note-edit-S")));
        clickOn(root->findChild<AppButton *>(QStringLiteral("note-version-banner-back")));
        settle(*screen);
        QVERIFY(!screen->model->versionVista());
        QVERIFY(shown(root, QStringLiteral("note-chip")));
    }

    // The banner over an earlier version is one sentence, the date after the
    // version, wrapping as one paragraph at every desktop width.
    void theEarlierVersionBannerIsOneSentence_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const int width : {900, 1280, 1440})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(width).arg(dark ? "dark" : "light"))) << width << dark;
    }

    void theEarlierVersionBannerIsOneSentence()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        auto screen = open(true, QSize(width, 900));
        settle(*screen);
        models::NotaVersionDto::Fields v;
        v.id = QStringLiteral("v1");
        v.numeroVersion = 1;
        v.contenido = screen->model->nota()->contenido();
        v.generadaEn = QDateTime(QDate(2025, 3, 11), QTime(14, 5), Qt::UTC);
        screen->model->verVersion(models::NotaVersionDto(v));
        settle(*screen);
        QWidget *root = screen->root.get();
        QVERIFY(shown(root, QStringLiteral("note-version-banner")));
        auto *text = root->findChild<TextLine *>(QStringLiteral("note-version-banner-text"));
        QVERIFY2(text->displayText().startsWith(QStringLiteral("Estás viendo la Versión 1"))
                     && text->displayText().contains(QStringLiteral(" · Generada el ")),
                 qPrintable(text->displayText()));
        // Nothing else in the banner holds words beside it.
        int wordy = 0;
        for (TextLine *line : root->findChild<QWidget *>(QStringLiteral("note-version-banner"))->findChildren<TextLine *>())
            if (line->isVisibleTo(root) && !line->displayText().trimmed().isEmpty())
                ++wordy;
        QCOMPARE(wordy, 1);
        save(*screen, QStringLiteral("version-banner-%1").arg(width), dark);
    }

    // "Versiones" opens a panel with its heading and close button; Esc closes it.
    void desktopVersionsPanelClosesOnEsc()
    {
        putNote(3);
        auto screen = open(true);
        auto *host = new core::OverlayHost(screen->root.get());
        auto *panels = new DesktopDialogService;
        panels->attach(host, nullptr);
        core::locator().replace<DesktopDialogService>(panels);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        screen->root->findChild<SessionNoteContent *>()->abrirVersiones();
        QVERIFY2(walk.waitFor(QStringLiteral("note-versions-panel")), qPrintable(walk.why()));
        auto *panel = walk.find<DesktopSidePanel>(QStringLiteral("note-versions-panel"));
        QVERIFY(panel->findChild<NoteVersionsSheet *>());
        QCOMPARE(panel->header()->findChild<TextLine *>()->text(), QStringLiteral("Versiones"));
        // Once the panel has slid in from the window's edge.
        QVERIFY2(spinUntil([&] { return walk.shows(QStringLiteral("Versión 1")); }), qPrintable(walk.describe()));
        QVERIFY_GEOMETRY(screen->root.get());
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitGone(QStringLiteral("note-versions-panel")), qPrintable(walk.why()));
        QTRY_COMPARE(host->openCount(), 0);
        // Esc closed the panel only: the screen did not go back.
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
        QVERIFY(walk.find(QStringLiteral("note-section-S")));
    }

    // The desktop side panel: its own wording, no full-text switch, the
    // transcript in its own scroll area within the height budget.
    void desktopSidePanelScrollsOnItsOwn()
    {
        putNote(3);
        auto screen = open(true, QSize(1280, 800));
        settle(*screen);
        QVERIFY(spinUntil([&] { return screen->model->turnosCargados(); }));
        settle(*screen);
        QWidget *root = screen->root.get();
        QVERIFY(!shown(root, QStringLiteral("transcript-full-text")));
        auto *scroll = root->findChild<QScrollArea *>(QStringLiteral("transcript-scroll"));
        QVERIFY(scroll && scroll->isVisibleTo(root));
        QVERIFY(scroll->height() <= std::max(360, root->window()->height() - 320));
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(!shown(root, QStringLiteral("transcript-empty")));
        _server->sessions().find(kSesion)->transcripcion.reset();
        auto empty = open(true);
        settle(*empty);
        QVERIFY(spinUntil([&] { return empty->model->turnosCargados(); }));
        settle(*empty);
        QTRY_VERIFY(shown(empty->root.get(), QStringLiteral("transcript-empty")));
        QCOMPARE(empty->root->findChild<TextLine *>(QStringLiteral("transcript-empty"))->text(),
                 QStringLiteral("Esta sesión no tiene transcripción."));
    }

    // ---- Busy cover ---------------------------------------------------------------------------------

    // While busy "delete" or "quote", a layer covers the whole screen and takes every click and key.
    void busyOverlayTakesAllInput_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("busy");
        QTest::newRow("compact quote") << false << "quote";
        QTest::newRow("compact delete") << false << "delete";
        QTest::newRow("desktop quote") << true << "quote";
        QTest::newRow("desktop delete") << true << "delete";
    }

    void busyOverlayTakesAllInput()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, busy);
        putNote(3);
        auto screen = open(desktop);
        settle(*screen);
        QWidget *root = screen->root.get();
        screen->model->setNotaBusy(busy, true);
        settle(*screen);
        QWidget *layout = desktop ? static_cast<QWidget *>(root->findChild<SessionNoteDesktop *>())
                                  : static_cast<QWidget *>(root->findChild<SessionNoteCompact *>());
        auto *overlay = root->findChild<NoteBusyOverlay *>();
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->geometry(), layout->rect());
        // The keyboard goes to the cover (the window's focus widget).
        QCOMPARE(overlay->window()->focusWidget(), overlay);
        // A click on "Aprobar y guardar" under it does nothing.
        auto *approve = root->findChild<AppButton *>(QStringLiteral("note-approve"));
        const QPoint at = overlay->mapFromGlobal(approve->mapToGlobal(approve->rect().center()));
        QCOMPARE(overlay->childAt(at), nullptr);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, at);
        QTest::keyClick(overlay, Qt::Key_Escape);
        settle(*screen);
        QCOMPARE(screen->model->nota()->estado(), 3);
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
        screen->model->setNotaBusy(busy, false);
        settle(*screen);
        QVERIFY(!overlay->isVisible());
    }

    // ---- Reasoning -----------------------------------------------------------------------------------

    // "Ocultar" on the live card flips the flag the note tab reads: once the
    // note is written the reasoning shows over it, and its "Ocultar" hides it.
    void compactReasoningShownAndHidden()
    {
        putNote(2, false);
        (*_server->sessions().find(kSesion)->nota)["error"] = nullptr;
        auto screen = open(false);
        settle(*screen);
        QVERIFY(spinUntil([&] { return screen->model->realtimeActive(); }));
        QWidget *root = screen->root.get();
        const Json nota = devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T00:00:00.000Z", {});
        const auto steps = devnotes::pacedGeneration(kSesion, nota, "2026-01-01T00:00:00.000Z");
        for (int i = 0; i < steps.size() - 6; ++i)
            devnotes::notesHub(*_server).sendToGroup(devnotes::sessionGroup(kSesion), steps[i].first, steps[i].second);
        QVERIFY(spinUntil([&] { return screen->model->vistaPreviaVisible(); }));
        testing_support::PersonWalk walk(root);
        QVERIFY2(walk.click(QStringLiteral("razonamiento-toggle")), qPrintable(walk.why()));
        QVERIFY(screen->model->showThinking());
        for (int i = steps.size() - 6; i < steps.size(); ++i)
            devnotes::notesHub(*_server).sendToGroup(devnotes::sessionGroup(kSesion), steps[i].first, steps[i].second);
        _server->sessions().find(kSesion)->nota = nota;
        QVERIFY(spinUntil([&] { return screen->model->nota() && screen->model->nota()->estado() == 3; }));
        settle(*screen);
        QVERIFY2(walk.waitFor(QStringLiteral("reasoning-stream")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("RAZONAMIENTO")) || walk.shows(QStringLiteral("Razonamiento")), qPrintable(walk.describe()));
        auto *stream = root->findChild<ReasoningStream *>();
        QVERIFY(!stream->text()->text().isEmpty());
        QVERIFY(stream->scrollArea()->height() <= 140);
        save(*screen, QStringLiteral("compact-reasoning-stream"), false);
        QVERIFY2(walk.click(QStringLiteral("reasoning-stream-hide")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("reasoning-stream")), qPrintable(walk.why()));
        QVERIFY(!screen->model->showThinking());
    }

    // A step with a detail opens and closes on a click; opened steps stay
    // open as more arrive, and the live list follows the newest step.
    void reasoningCardOpensDetails()
    {
        RazonamientoCard::Params p;
        p.enVivo = true;
        for (int i = 0; i < 12; ++i) {
            models::RazonamientoPasoDto::Fields f;
            f.orden = i;
            f.texto = QStringLiteral("Leyendo la parte %1#@Leo las intervenciones %1 y sus citas").arg(i);
            p.pasos.append(models::RazonamientoPasoDto(f));
        }
        p.onToggle = [] {};
        RazonamientoCard card(p);
        testing_support::showScreen(&card, QSize(380, 320));
        QCOMPARE(card.findChild<TextLine *>(QStringLiteral("razonamiento-overline"))->text(), QStringLiteral("RAZONAMIENTO"));
        QVERIFY(card.findChild<AppButton *>(QStringLiteral("razonamiento-toggle")));
        QCOMPARE(card.scrollArea()->height(), RazonamientoCard::kListHeight);
        QTRY_COMPARE(card.scrollArea()->verticalScrollBar()->value(), card.scrollArea()->verticalScrollBar()->maximum());
        const auto rows = card.findChildren<QWidget *>(QStringLiteral("razonamiento-paso"));
        QWidget *first = rows.first();
        auto *detail = first->findChild<TextLine *>(QStringLiteral("razonamiento-detalle"));
        QVERIFY(!detail->isVisibleTo(&card));
        card.scrollArea()->ensureWidgetVisible(first);
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(30, 8));
        QVERIFY(detail->isVisibleTo(&card));
        QVERIFY(card.abiertos().contains(0));
        models::RazonamientoPasoDto::Fields more;
        more.orden = 12;
        more.texto = QStringLiteral("Redactando");
        p.pasos.append(models::RazonamientoPasoDto(more));
        card.setParams(p);
        QCOMPARE(card.rowCount(), 13);
        QVERIFY(detail->isVisibleTo(&card));
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(30, 8));
        QVERIFY(!detail->isVisibleTo(&card));
    }

    // ---- Risks -------------------------------------------------------------------------------------

    // The severity chip reads the label alone, in the alert colour only for "alta".
    void riskSeverityChip_data()
    {
        QTest::addColumn<QString>("severidad");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("alerta");
        QTest::newRow("alta") << " Alta" << "Alta" << true;
        QTest::newRow("media") << "media" << "Media" << false;
        QTest::newRow("missing") << "" << "Media" << false;
        QTest::newRow("baja") << "baja" << "Baja" << false;
        QTest::newRow("other") << "moderada" << "Moderada" << false;
    }

    void riskSeverityChip()
    {
        QFETCH(QString, severidad);
        QFETCH(QString, label);
        QFETCH(bool, alerta);
        RiskPager::Params p;
        p.riesgos = {riesgo(QStringLiteral("ideacion_suicida"), severidad, QStringLiteral("Ideación pasiva."),
                            QStringLiteral("más fácil no despertarme"), 20)};
        p.maxOrden = 30;
        RiskPager pager(p);
        testing_support::showScreen(&pager, QSize(380, 300));
        QWidget *chip = pager.findChild<QWidget *>(QStringLiteral("risk-severity"));
        QCOMPARE(chip->findChild<TextLine *>()->text(), label);
        QCOMPARE(chip->property("alerta").toBool(), alerta);
        // The risk text is rich text: its quotation and reference are tappable.
        QVERIFY(pager.findChild<NoteRichText *>(QStringLiteral("risk-text")));
        QVERIFY(!pager.findChild<NoteMarkdown *>());
    }

    // The pager once shown wide narrows with its column: the width its risk's
    // text was laid out at is no floor.
    void riskPagerNarrowsAfterBeingWide()
    {
        RiskPager::Params p;
        p.riesgos = {riesgo(QStringLiteral("ideacion_suicida"), QStringLiteral("alta"),
                            QStringLiteral("Ideación pasiva sin plan, referida a la semana pasada."),
                            QStringLiteral("a veces pienso que sería más fácil no despertarme"), 20),
                     riesgo(QStringLiteral("autolesion"), QStringLiteral("media"), QStringLiteral("Rascado."),
                            QStringLiteral("me rasco hasta lastimarme"), 21)};
        p.maxOrden = 30;
        RiskPager pager(p);
        testing_support::showScreen(&pager, QSize(1100, 300));
        QVERIFY(visible<NoteRichText>(&pager, QStringLiteral("risk-text"))->width() > 1000);
        QVERIFY2(pager.minimumSizeHint().width() <= 360, qPrintable(QString::number(pager.minimumSizeHint().width())));
        testing_support::showScreen(&pager, QSize(360, 300));
        QCOMPARE(pager.width(), 360);
        auto *next = pager.findChild<QWidget *>(QStringLiteral("risk-next"));
        QVERIFY(next->mapTo(&pager, QPoint(next->width(), 0)).x() <= 360);
        QVERIFY_GEOMETRY(&pager);
    }

    void versionsApproachFallsBackToTheProfile()
    {
        models::NotaVersionDto::Fields v;
        v.enfoqueTerapeutico = 9;
        QCOMPARE(NoteVersionsSheet::estiloYMarco(models::NotaVersionDto(v)), QStringLiteral("SOAP · Usar el de mi perfil"));
        v.enfoqueTerapeutico = 5;
        QCOMPARE(NoteVersionsSheet::estiloYMarco(models::NotaVersionDto(v)), QStringLiteral("SOAP · Humanista"));
    }

    // ---- The window narrowed and widened --------------------------------------------------------

    // In the desktop shell the screen's layout follows the window across 840
    // px both ways, opened on either side, and fits the window each time.
    void layoutFollowsTheWindow_data()
    {
        QTest::addColumn<int>("first");
        QTest::newRow("opened wide") << 1280;
        QTest::newRow("opened narrow") << 683;
    }

    void layoutFollowsTheWindow()
    {
        QFETCH(int, first);
        putNote(3);
        testing_support::ShellWindow window(first, 800);
        SessionNoteView *view = showInShell(window);
        QVERIFY(view);
        QVERIFY(spinUntil([&] { return view->viewModel()->notaCargada(); }));
        const int other = first >= 840 ? 683 : 1280;
        for (const int width : {first, other, first, other}) {
            window.shell->resize(width, 800);
            for (int i = 0; i < 10; ++i) {
                QCoreApplication::processEvents();
                QTest::qWait(5);
            }
            const bool wide = width >= 840;
            QTRY_COMPARE(view->layoutHost()->showsDesktop(), wide);
            QWidget *shown = view->layoutHost()->currentView();
            QCOMPARE(shown->width(), view->layoutHost()->width());
            QVERIFY(view->layoutHost()->width() <= width);
            if (!wide) {
                // The last tab ends inside the window.
                auto *tab = shown->findChild<QWidget *>(QStringLiteral("note-transcript-tab"));
                QVERIFY(tab);
                QVERIFY(tab->mapTo(window.shell.get(), QPoint(tab->width(), 0)).x() <= width);
            }
            QVERIFY_GEOMETRY(window.shell.get());
            if (width == 683 && first >= 840)
                QVERIFY(!testing_support::saveScreen(window.shell.get(), QStringLiteral("session-note-narrowed")).isEmpty());
        }
    }

    // A draft note opened on the desktop and then narrowed reads as one
    // opened narrow: the tabs, "Regenerar", the text and the risk pager's
    // arrows end inside the window, nothing is wider than the page.
    void aDraftOpenedWideFitsOnceNarrowed_data()
    {
        QTest::addColumn<int>("wide");
        QTest::addColumn<int>("narrow");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true})
            for (const int wide : {1280, 1440})
                for (const int narrow : {800, 420})
                    QTest::addRow("%d to %d %s", wide, narrow, dark ? "dark" : "light") << wide << narrow << dark;
    }
    void aDraftOpenedWideFitsOnceNarrowed()
    {
        QFETCH(int, wide);
        QFETCH(int, narrow);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        testing_support::ShellWindow window(wide, 860);
        SessionNoteView *view = showInShell(window);
        QVERIFY(view);
        QVERIFY(spinUntil([&] { return view->viewModel()->notaCargada(); }));
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        QVERIFY(view->layoutHost()->showsDesktop());
        QVERIFY(!view->layoutHost()->compactView());
        window.shell->resize(narrow, 860);
        QTRY_VERIFY(!view->layoutHost()->showsDesktop());
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        QWidget *compact = view->layoutHost()->currentView();
        QWidget *shell = window.shell.get();
        // The page's column is as wide as the page's viewport.
        auto *scroll = compact->findChild<QAbstractScrollArea *>(QStringLiteral("app-screen-scroll"));
        auto *column = compact->findChild<QWidget *>(QStringLiteral("app-screen-column"));
        QVERIFY(scroll && column);
        QCOMPARE(column->width(), scroll->viewport()->width());
        for (const QString &name : {QStringLiteral("note-transcript-tab"), QStringLiteral("note-regenerate"),
                                    QStringLiteral("risk-next"), QStringLiteral("note-approve")}) {
            QWidget *part = visible(compact, name);
            QVERIFY2(part, qPrintable(name));
            const int right = part->mapTo(shell, QPoint(part->width(), 0)).x();
            QVERIFY2(right <= shell->width(), qPrintable(QStringLiteral("%1 ends at %2").arg(name).arg(right)));
        }
        for (auto *text : compact->findChildren<NoteMarkdown *>())
            if (text->isVisibleTo(compact))
                QVERIFY2(text->mapTo(shell, QPoint(text->width(), 0)).x() <= shell->width(),
                         qPrintable(text->shownText().left(40)));
        QVERIFY_GEOMETRY(shell);
        QVERIFY(!testing_support::saveScreen(shell, QStringLiteral("session-note-draft-%1-narrowed-to-%2-%3")
                                                         .arg(wide)
                                                         .arg(narrow)
                                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());
        // And wide again: the desktop layout fills the window.
        window.shell->resize(wide, 860);
        QTRY_VERIFY(view->layoutHost()->showsDesktop());
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        QVERIFY_GEOMETRY(shell);
        QVERIFY(!testing_support::saveScreen(shell, QStringLiteral("session-note-draft-%1-widened-%2")
                                                         .arg(wide)
                                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());
    }

    // ---- Screenshots -------------------------------------------------------------------------------

    void screenshots_data() { themeRows(); }

    void screenshots()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        for (const bool desktop : {false, true}) {
            const QString layout = desktop ? QStringLiteral("desktop-") : QStringLiteral("compact-");
            putNote(3);
            {
                auto screen = open(desktop);
                settle(*screen);
                if (desktop) {
                    QVERIFY(spinUntil([&] { return screen->model->turnosCargados(); }));
                    QVERIFY(!screen->model->turnos().isEmpty());
                    settle(*screen);
                    QVERIFY(screen->root->findChild<QWidget *>(QStringLiteral("transcript-chat"))->height() > 100);
                }
                settle(*screen);
                save(*screen, layout + QStringLiteral("draft"), dark);
                if (!desktop) {
                    // The reasoning and versions sheets over the page.
                    auto *host = new core::OverlayHost(screen->root.get());
                    core::locator().replace<core::BottomSheetService>(new core::BottomSheetService(host));
                    QVERIFY(screen->root->findChild<AppButton *>(QStringLiteral("note-reasoning"))->tap());
                    QVERIFY(sheetFrame(host, 2001));
                    settle(*screen);
                    QVERIFY(!testing_support::saveScreen(screen->root.get(), QStringLiteral("session-note-compact-reasoning-sheet")
                                                                                 + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                                 .isEmpty());
                    host->closeTop();
                    QTRY_COMPARE(host->openCount(), 0);
                    QVERIFY(screen->root->findChild<AppButton *>(QStringLiteral("note-versions"))->tap());
                    QWidget *frame = sheetFrame(host, 2002);
                    QVERIFY(frame);
                    auto *versions = frame->findChild<NoteVersionsSheet *>();
                    QVERIFY(spinUntil([&] { return !versions->loading(); }));
                    settle(*screen);
                    QVERIFY(!testing_support::saveScreen(screen->root.get(), QStringLiteral("session-note-compact-versions-sheet")
                                                                                 + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                                 .isEmpty());
                    host->closeTop();
                    QTRY_COMPARE(host->openCount(), 0);
                    settle(*screen);
                }
                // Busy: the cover over the whole screen.
                screen->model->setNotaBusy(SessionNoteViewModel::busyQuote(), true);
                settle(*screen);
                save(*screen, layout + QStringLiteral("busy"), dark);
                screen->model->setNotaBusy(SessionNoteViewModel::busyQuote(), false);
                settle(*screen);
                if (!desktop) {
                    // The reasoning over the note tab.
                    screen->model->toggleThinking();
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("reasoning-stream"), dark);
                    screen->model->toggleThinking();
                    settle(*screen);
                } else {
                    // The versions and reasoning panels.
                    auto *host = new core::OverlayHost(screen->root.get());
                    auto *panels = new DesktopDialogService;
                    panels->attach(host, nullptr);
                    core::locator().replace<DesktopDialogService>(panels);
                    auto *content = screen->root->findChild<SessionNoteContent *>();
                    content->abrirVersiones();
                    QTRY_COMPARE(host->openCount(), 1);
                    auto *versions = host->findChild<NoteVersionsSheet *>();
                    QVERIFY(spinUntil([&] { return versions && !versions->loading(); }));
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("versions-panel"), dark);
                    host->closeTop();
                    QTRY_COMPARE(host->openCount(), 0);
                    content->abrirRazonamiento();
                    QTRY_COMPARE(host->openCount(), 1);
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("reasoning-panel"), dark);
                    host->closeTop();
                    QTRY_COMPARE(host->openCount(), 0);
                    // "Editar todo": the first section in place with "Sección 1 de n".
                    screen->model->editAll();
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("editing-all"), dark);
                    runSync(screen->model->cancelarEdicion());
                    settle(*screen);
                }
                screen->model->editSection(screen->model->sections().first());
                settle(*screen);
                save(*screen, layout + QStringLiteral("editing"), dark);
                runSync(screen->model->cancelarEdicion());
                models::NotaVersionDto::Fields v;
                v.id = QStringLiteral("v1");
                v.numeroVersion = 1;
                v.estiloNota = 1;
                v.contenido = screen->model->nota()->contenido();
                screen->model->verVersion(models::NotaVersionDto(v));
                settle(*screen);
                save(*screen, layout + QStringLiteral("earlier-version"), dark);
            }
            // A draft with a risk of each severity: the pager on each.
            putNote(3);
            {
                Json &nota = *_server->sessions().find(kSesion)->nota;
                Json baja = nota["contenido"]["indicadoresRiesgo"][1];
                baja["tipo"] = "consumo_de_sustancias";
                baja["descripcion"] = "Consumo ocasional de alcohol los fines de semana.";
                baja["cita"] = "";
                baja["severidad"] = "baja";
                nota["contenido"]["indicadoresRiesgo"].push_back(baja);
                auto screen = open(desktop);
                settle(*screen);
                auto *pager = screen->root->findChild<RiskPager *>();
                QVERIFY(pager);
                for (const QString &severidad : {QStringLiteral("alta"), QStringLiteral("media"), QStringLiteral("baja")}) {
                    pager->goTo(pager->currentIndex());
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("risk-") + severidad, dark);
                    pager->goTo(pager->currentIndex() + 1);
                    QTRY_VERIFY(!pager->sliding());
                }
            }
            putNote(4);
            {
                auto screen = open(desktop);
                settle(*screen);
                save(*screen, layout + QStringLiteral("approved"), dark);
            }
            putNote(5, false);
            {
                auto screen = open(desktop);
                settle(*screen);
                save(*screen, layout + QStringLiteral("error"), dark);
            }
            putNote(2, false);
            (*_server->sessions().find(kSesion)->nota)["error"] = nullptr;
            {
                auto screen = open(desktop);
                settle(*screen);
                spinUntil([&] { return screen->model->realtimeActive(); });
                const Json nota = devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T00:00:00.000Z", {});
                const auto steps = devnotes::pacedGeneration(kSesion, nota, "2026-01-01T00:00:00.000Z");
                for (int i = 0; i < steps.size() - 6; ++i)
                    devnotes::notesHub(*_server).sendToGroup(devnotes::sessionGroup(kSesion), steps[i].first, steps[i].second);
                spinUntil([&] { return screen->model->seccionesParciales().size() >= 2; });
                _clock->advance(2000);
                settle(*screen);
                save(*screen, layout + QStringLiteral("generating"), dark);
            }
            DevSesion *s = _server->sessions().find(kSesion);
            s->nota.reset();
            s->totalTramos = 0;
            s->duracionGrabadaSeg = 0;
            {
                auto screen = open(desktop);
                settle(*screen);
                spinUntil([&] { return screen->model->sinAudio(); });
                settle(*screen);
                save(*screen, layout + QStringLiteral("no-audio"), dark);
            }
            _server->sessions().remove(kSesion);
        }
        // The reasoning card and the versions list as their panels show them.
        RazonamientoCard::Params card;
        const Json pasos = devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T00:00:00.000Z", {})["razonamientoPasos"];
        for (const Json &paso : pasos)
            card.pasos.append(models::RazonamientoPasoDto::fromJson(paso));
        card.onCerrar = [] {};
        RazonamientoCard reasoning(card);
        testing_support::showScreen(&reasoning, QSize(420, 760));
        QVERIFY(!testing_support::saveScreen(&reasoning, QStringLiteral("session-note-reasoning") +
                                                              (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                     .isEmpty());
        models::NotaVersionDto::Fields actual;
        actual.id = QStringLiteral("actual");
        actual.numeroVersion = 3;
        actual.generadaEn = QDateTime::fromString(QStringLiteral("2026-01-05T13:07:00.000Z"), Qt::ISODateWithMs);
        models::NotaVersionDto::Fields earlier = actual;
        earlier.id = QStringLiteral("v2");
        earlier.numeroVersion = 2;
        earlier.estiloNota = 1;
        NoteVersionsSheet::Params p;
        p.actual = models::NotaVersionDto(actual);
        p.embedded = false;
        p.cargar = [earlier] { return versionsOf({models::NotaVersionDto(earlier)}); };
        NoteVersionsSheet sheet(p);
        testing_support::showScreen(&sheet, QSize(420, 500));
        QVERIFY(spinUntil([&] { return !sheet.loading(); }));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!testing_support::saveScreen(&sheet, QStringLiteral("session-note-versions") +
                                                          (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                     .isEmpty());
    }
};

QTEST_MAIN(TestSessionNoteScreens)
#include "test_session_note_screens.moc"
