#include "ui/views/notes/session_note/session_note_compact.h"
#include "ui/views/notes/session_note/session_note_desktop.h"
#include "ui/views/notes/session_note/session_note_view.h"
#include "ui/views/notes/session_note/session_note_view_model.h"

#include "core/bottom_sheet_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "dev_sessions.h"
#include "dictado_hub.h"
#include "fakes/fake_recorder.h"
#include "fakes/fake_scheduler.h"
#include "notes_hub.h"
#include "platform/network_transport.h"
#include "services/notes/nota_hub_event.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/dictado_hub_service.h"
#include "services/recording/dictado_service.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "text/risk_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_toolbar.h"
#include "ui/widgets/notes/note_versions_sheet.h"
#include "ui/widgets/notes/razonamiento_card.h"
#include "ui/widgets/notes/risk_pager.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QStackedWidget>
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
    std::unique_ptr<QStackedWidget> _stack;
    core::NavigationService *_navigation = nullptr;
    NotasHubService *_hub = nullptr;

    // The note screen in a shell scope with or without its sidebar.
    struct Screen {
        std::unique_ptr<DesktopShellScope> root;
        SessionNoteView *view = nullptr;
        SessionNoteViewModel *model = nullptr;
    };

    std::unique_ptr<Screen> open(bool desktop, QSize size = {}, NotaGeneralEditing::Services editing = {})
    {
        auto screen = std::make_unique<Screen>();
        screen->root = std::make_unique<DesktopShellScope>();
        screen->root->setHasSidebar(desktop);
        auto *layout = new QVBoxLayout(screen->root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        SessionNoteViewModel::Services s;
        s.sesiones = _sesiones.get();
        s.hub = _hub;
        s.scheduler = _clock.get();
        s.clock = _clock.get();
        s.navigation = _navigation;
        s.editing = editing;
        screen->model = new SessionNoteViewModel(kSesion, s);
        screen->view = new SessionNoteView(screen->model, screen->root.get());
        layout->addWidget(screen->view);
        testing_support::showScreen(screen->root.get(), size.isValid() ? size : (desktop ? QSize(1280, 800) : QSize(420, 860)));
        return screen;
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
        QCOMPARE(shown(root, QStringLiteral("note-draft-label")), estado == 3);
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
        auto *card = generation->findChild<RazonamientoCard *>();
        models::RazonamientoPasoDto::Fields paso;
        paso.orden = 99;
        paso.texto = QStringLiteral("Revisando la coherencia#@Una última pasada.");
        const int rows = card->rowCount();
        const int pasos = int(screen->model->razonamientoPasos().size());
        screen->model->onHubEvent(std::make_shared<NotaRazonamientoPasoEvent>(kSesion, models::RazonamientoPasoDto(paso)));
        QCOMPARE(int(screen->model->razonamientoPasos().size()), pasos + 1);
        QVERIFY(spinUntil([&] { return card->rowCount() == rows + 1; }));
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
    }

    void errorAndNoAudio()
    {
        putNote(5, false);
        {
            auto screen = open(false);
            settle(*screen);
            QVERIFY(shown(screen->root.get(), QStringLiteral("note-error-block")));
            QVERIFY(shown(screen->root.get(), QStringLiteral("note-retry")));
            QVERIFY(!shown(screen->root.get(), QStringLiteral("note-bottom-bar")));
        }
        DevSesion *s = _server->sessions().find(kSesion);
        s->nota.reset();
        s->totalTramos = 0;
        s->duracionGrabadaSeg = 0;
        auto screen = open(false);
        settle(*screen);
        QVERIFY(spinUntil([&] { return screen->model->sinAudio(); }));
        settle(*screen);
        QVERIFY(shown(screen->root.get(), QStringLiteral("note-no-audio")));
        QVERIFY(!shown(screen->root.get(), QStringLiteral("note-error-block")));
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
    void compactEditorIsLockedWhileDictating()
    {
        putNote(3);
        devdictado::dictadoHub(*_server).setPingIntervalMs(0);
        const QString token = testing_support::devAccessToken(*_server);
        DictadoHubService hub(_server->baseUrl(), [token] { return tokenOf(token); }, *_clock);
        auto mic = std::make_unique<FakeRecorder>();
        FakeRecorder *recorder = mic.get();
        DictadoService dictado(std::move(mic), hub, *_clock, *_clock);
        NotaGeneralEditing::Services editing;
        editing.dictado = &dictado;
        auto screen = open(false, {}, editing);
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

        // Recording.
        runSync(screen->model->editing().alternarDictado());
        QVERIFY(spinUntil([&] { return recorder->isOpen(); }));
        settle(*screen);
        QVERIFY(editor->textEdit()->isReadOnly());
        QVERIFY(!typed(QStringLiteral(" dos")));
        runSync(screen->model->editing().cancelarDictadoSiActivo());
        settle(*screen);
        QVERIFY(typed(QStringLiteral(" tres")));

        // The dictation being corrected, then photographed notes being read.
        for (const QString &busy : {NotaGeneralEditing::busyDictado(), NotaGeneralEditing::busyTranscribiendo()}) {
            screen->model->setNotaBusy(busy, true);
            QVERIFY(spinUntil([&] { return editor->isLocked(); }));
            QVERIFY(!typed(QStringLiteral(" cuatro")));
            screen->model->setNotaBusy(busy, false);
            QVERIFY(spinUntil([&] { return !editor->isLocked(); }));
            QVERIFY(typed(QStringLiteral(" cinco")));
        }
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
        const QByteArray before = qgetenv("HALVORA_NO_ANIMATIONS");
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
        qputenv("HALVORA_NO_ANIMATIONS", before);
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
    }

    // ---- Screenshots -------------------------------------------------------------------------------

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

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
                spinUntil([&] { return screen->model->seccionesParciales().size() >= 2; }, 3000);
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
