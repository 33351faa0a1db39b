#include "ui/views/notes/session_note/session_note_view_model.h"

#include "session_note_rig.h"

#include <QTest>

// How the note page loads: the transcription's poll, the live generation,
// the hub's events, and a load that fails.
class TestSessionNoteLoading : public QObject, public SessionNoteRig
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- Loading -------------------------------------------------------------------------

    void aFinishedNoteIsShownWithoutJoiningTheHub()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        QVERIFY(!_model->transcribing());
        QCOMPARE(_model->nota()->estado(), 3);
        QVERIFY(!_model->realtimeActive());
        QVERIFY(_hub->ownersOf(kSesion).isEmpty());
        QCOMPARE(_model->sections().size(), 4);
        QCOMPARE(_model->titulo(), QStringLiteral("Insomnio y autoexigencia en el trabajo"));
        QVERIFY(_model->generacionTerminada());
        // One controller per section, holding the section's text.
        QCOMPARE(_model->editorCodigos().size(), 4);
        QCOMPARE(ui::deltaToMarkdown(_model->editor(QStringLiteral("O"))->delta()), bodyOf(QStringLiteral("O")).trimmed());
    }

    void theTranscriptionIsPolledEveryThreeSecondsUntilFinished()
    {
        DevSesion &s = sesion();
        s.estadoTranscripcion = 1;
        s.totalTramos.reset();
        start();
        QVERIFY(spinUntil([&] { return count("GET", "/estado-transcripcion") == 1; }));
        QVERIFY(spinUntil([&] { return !_model->transcribingLabel().isEmpty(); }));
        QCOMPARE(_model->transcribingLabel(), QStringLiteral("Consolidando... 0/… tramos"));
        QVERIFY(_model->transcribing());
        _server->sessions().find(kSesion)->totalTramos = 40;
        _clock->advance(3000);
        QVERIFY(spinUntil([&] { return count("GET", "/estado-transcripcion") == 2; }));
        // Each tick asks once its last question is answered.
        QVERIFY(spinUntil([&] { return _model->transcribingLabel() == QStringLiteral("Consolidando... 0/40 tramos"); }));
        _server->sessions().find(kSesion)->estadoTranscripcion = 4;
        putNote(4);
        _clock->advance(3000);
        QVERIFY(loaded());
        QVERIFY(!_model->transcribing());
        // Finished: no more polls.
        const int polls = count("GET", "/estado-transcripcion");
        _clock->advance(9000);
        QTest::qWait(50);
        QCOMPARE(count("GET", "/estado-transcripcion"), polls);
    }

    // A server that takes its time over the transcription's state gets one
    // question at a time: the ticks that fall while it is out send nothing,
    // and the poll goes on once it is answered. The answer is held until the
    // test lets it go, so a slow machine cannot answer it among the ticks.
    void theTranscriptionPollWaitsForItsAnswer()
    {
        DevSesion &s = sesion();
        s.estadoTranscripcion = 1;
        s.totalTramos.reset();
        start();
        QVERIFY(spinUntil([&] { return count("GET", "/estado-transcripcion") == 1; }));
        QVERIFY(spinUntil([&] { return _model->transcribingLabel() == QStringLiteral("Consolidando... 0/… tramos"); }));
        s.totalTramos = 40;
        const QByteArray path = "/api/app/sesiones/" + kSesion.toUtf8() + "/estado-transcripcion";
        _server->faults().hold(path);
        _clock->advance(3000);
        QVERIFY(spinUntil([&] { return count("GET", "/estado-transcripcion") == 2; }));
        // Ticks while its answer is out: no other question. They stay within
        // the request's connect limit: the client counts its request as
        // going out until Qt's network thread says it was sent, which on a
        // busy machine can come after the server already holds it; a request
        // still going out when that limit passes is given up, and the next
        // tick rightly asks again.
        const int ticks = int((ApiService::connectTimeoutMs - 1) / SessionNoteViewModel::transcriptionPollMs);
        QVERIFY(ticks >= 5);
        for (int tick = 0; tick < ticks; ++tick) {
            _clock->advance(SessionNoteViewModel::transcriptionPollMs);
            QCoreApplication::processEvents();
        }
        answeredSinceTicks();
        QCOMPARE(count("GET", "/estado-transcripcion"), 2);
        _server->releaseHeld();
        // Answered at last: the next tick asks again, once.
        QVERIFY(spinUntil([&] { return _model->transcribingLabel() == QStringLiteral("Consolidando... 0/40 tramos"); },
                          10'000));
        _server->sessions().find(kSesion)->estadoTranscripcion = 4;
        putNote(4);
        _clock->advance(3000);
        QVERIFY(spinUntil([&] { return count("GET", "/estado-transcripcion") == 3; }));
        QVERIFY(loaded());
        QVERIFY(!_model->transcribing());
        QCOMPARE(count("GET", "/estado-transcripcion"), 3);
    }

    void aGenerationIsFollowedLiveUntilTheNoteIsReady()
    {
        sesion();
        start();
        // No note yet: the room is joined as "screen" and the note loaded once more.
        QVERIFY(spinUntil([&] { return _hub->ownersOf(kSesion) == QStringList{"screen"}; }));
        const QByteArray notaPath = "/nota-clinica/" + kSesion.toUtf8();
        QVERIFY(spinUntil([&] { return count("GET", notaPath) >= 2 && _model->realtimeConnected(); }));
        QVERIFY(loaded());
        QVERIFY(!_model->nota());
        QTest::qWait(50);
        // The 5 s poll runs as a back-up.
        const int before = count("GET", notaPath);
        _clock->advance(5000);
        QVERIFY(spinUntil([&] { return count("GET", notaPath) == before + 1; }));

        const Json nota = devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T10:00:00.000Z", {});
        const auto steps = devnotes::pacedGeneration(kSesion, nota, "2026-01-01T10:00:00.000Z");
        int listas = 0;
        for (const auto &[target, arguments] : steps) {
            if (target == u"NotaLista" && ++listas == 2)
                break; // the last one is sent below
            send(target, arguments);
        }
        roundTrip();
        // Placeholder note in writing state; reasoning and partial sections followed.
        QVERIFY(spinUntil([&] { return _model->nota() && _model->nota()->sugerenciasPendientes(); }));
        QCOMPARE(_model->nota()->estado(), 3);
        QCOMPARE(_model->razonamientoPasos().size(), 7);
        QVERIFY(_model->razonamiento().contains(QStringLiteral("Leyendo la transcripción completa\n28 turnos")));
        QCOMPARE(_model->correccionesLabel(), QStringLiteral("1 correcciones aplicadas · 2 solo sugeridas"));
        // Suggestions pending: still in the room and polling.
        QVERIFY(_model->realtimeActive());
        QCOMPARE(_hub->ownersOf(kSesion), QStringList{"screen"});

        send(QStringLiteral("NotaLista"), Json::array({kSesion.toStdString(), nota}));
        QVERIFY(spinUntil([&] { return !_model->realtimeActive(); }));
        QVERIFY(spinUntil([&] { return _hub->ownersOf(kSesion).isEmpty(); }));
        QCOMPARE(_model->nota()->sugerencias().size(), 2);
        QCOMPARE(_model->sections().size(), 4);
    }

    void hubEventsChangeOnlyTheirSession()
    {
        sesion();
        start();
        QVERIFY(spinUntil([&] { return _model->realtimeActive() && _model->notaCargada(); }));
        // A state event before any note: the placeholder with the received state.
        _model->onHubEvent(std::make_shared<NotaEstadoEvent>(kSesion, 1));
        QCOMPARE(_model->nota()->id(), QString());
        QCOMPARE(_model->nota()->estado(), 1);
        QCOMPARE(_model->etapaEnCurso(), QStringLiteral("correcciones"));
        const int events = _model->hubEventCount();
        const auto before = _model->nota();

        _model->onHubEvent(std::make_shared<NotaEstadoEvent>(QStringLiteral("otra"), 5));
        _model->onHubEvent(std::make_shared<NotaErrorEvent>(QStringLiteral("otra"), QStringLiteral("x")));
        _model->onHubEvent(std::make_shared<NotaCorreccionesEvent>(QStringLiteral("otra"), 3, 4));
        QCOMPARE(_model->nota(), before);
        QCOMPARE(_model->hubEventCount(), events);
        QVERIFY(!_model->correccionesLabel());

        // Repeated step orders are kept once.
        models::RazonamientoPasoDto::Fields paso;
        paso.orden = 1;
        paso.texto = QStringLiteral("Uno#@Detalle");
        _model->onHubEvent(std::make_shared<NotaRazonamientoPasoEvent>(kSesion, models::RazonamientoPasoDto(paso)));
        _model->onHubEvent(std::make_shared<NotaRazonamientoPasoEvent>(kSesion, models::RazonamientoPasoDto(paso)));
        QCOMPARE(_model->razonamientoPasos().size(), 1);

        // The same run keeps its steps; a new iniciadaEn starts over.
        models::EtapasNotaDto::Fields etapas;
        etapas.iniciadaEn = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:10.000Z"), Qt::ISODateWithMs);
        _model->onHubEvent(std::make_shared<NotaEtapasEvent>(kSesion, models::EtapasNotaDto(etapas)));
        QCOMPARE(_model->razonamientoPasos().size(), 0);
        _model->onHubEvent(std::make_shared<NotaRazonamientoPasoEvent>(kSesion, models::RazonamientoPasoDto(paso)));
        _model->onHubEvent(std::make_shared<NotaEtapasEvent>(kSesion, models::EtapasNotaDto(etapas)));
        QCOMPARE(_model->razonamientoPasos().size(), 1);
        QCOMPARE(*_model->generacionDesdeMs(), etapas.iniciadaEn->toMSecsSinceEpoch());

        _model->onHubEvent(std::make_shared<NotaErrorEvent>(kSesion, QStringLiteral("Se cortó el servicio.")));
        QCOMPARE(_model->nota()->estado(), 5);
        QCOMPARE(_model->mensajeError(), QStringLiteral("Se cortó el servicio."));
        QVERIFY(!_model->generacionDesdeMs());
        // A failed note keeps the room and the poll.
        QVERIFY(_model->realtimeActive());
    }

    void aPollStartedBeforeTheFinishedNoteEventDoesNotUndoIt()
    {
        putNote(2, false);
        start();
        QVERIFY(spinUntil([&] { return _model->realtimeActive() && _model->notaCargada(); }));
        QCOMPARE(_model->nota()->estado(), 2);
        QVERIFY(spinUntil([&] { return _model->realtimeConnected(); }));
        QTest::qWait(50);
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        const int before = count("GET", path);
        _server->faults().delay(path, 400);
        _clock->advance(5000); // the poll goes out and is answered late, with the note still being written
        QVERIFY(spinUntil([&] { return count("GET", path) == before + 1; }));
        const Json ready = devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T10:00:00.000Z", {});
        send(QStringLiteral("NotaLista"), Json::array({kSesion.toStdString(), ready}));
        QVERIFY(spinUntil([&] { return _model->nota()->estado() == 3; }));
        QTest::qWait(600); // the late answer arrives
        QCOMPARE(_model->nota()->estado(), 3);
        QVERIFY(_model->nota()->contenido());
        QVERIFY(!_model->realtimeActive());
    }

    // ---- A failed load -------------------------------------------------------------------

    void aNoteThatFailsToLoadIsAFailureNeverNoNote_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server error") << 0 << QStringLiteral("La nota no está disponible.");
        QTest::newRow("a list instead of a note") << 1 << QStringLiteral("no se pudo leer");
        QTest::newRow("a note without its id") << 2 << QStringLiteral("no se pudo leer");
        QTest::newRow("a gateway page") << 3 << QStringLiteral("no se pudo leer");
    }

    void aNoteThatFailsToLoadIsAFailureNeverNoNote()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        putNote(3);
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        // Every load until the server mends: the first, the one after joining
        // the room, the one when the hub connects.
        Json sinId = *_server->sessions().find(kSesion)->nota;
        sinId.erase("id");
        if (kind == 0)
            _server->faults().answerNext(path, DevReply::error(500, QStringLiteral("La nota no está disponible.")), 10);
        else if (kind == 1)
            _server->faults().answerNext(path, DevReply::json(Json::array({1, 2})), 10);
        else if (kind == 2)
            _server->faults().answerNext(path, DevReply::json(sinId), 10);
        else
            _server->faults().answerNext(path, DevReply::text(200, "<html><body>OK</body></html>", "text/html"), 10);
        start();
        QVERIFY(loaded());
        QVERIFY(spinUntil([&] { return count("GET", path) >= 2 && _model->errorCarga().has_value(); }));
        QTest::qWait(100);
        QVERIFY(!_model->nota());
        QVERIFY(_model->errorCarga());
        QVERIFY2(_model->errorCarga()->contains(reason, Qt::CaseInsensitive), qPrintable(*_model->errorCarga()));
        // "Reintentar" (and F5) load it once the server answers again.
        _server->faults().clear();
        runSync(_model->recargar());
        QVERIFY(_model->nota());
        QVERIFY(!_model->errorCarga());
        QCOMPARE(_model->sections().size(), 4);
    }

    // F5 or "Reintentar" on a note on screen whose reload fails: the note
    // stays, and the page is told why it could not be brought up to date;
    // the next reload that works clears it. The 5 s poll stays silent.
    void aFailedReloadKeepsTheNoteAndSaysSo_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server error") << 0 << QStringLiteral("La nota no está disponible.");
        QTest::newRow("an unreadable answer") << 1 << QStringLiteral("no se pudo leer");
    }

    void aFailedReloadKeepsTheNoteAndSaysSo()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        putNote(3);
        start();
        QVERIFY(loaded());
        const QString before = bodyOf(QStringLiteral("S"));
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        const DevReply fault = kind == 0 ? DevReply::error(500, QStringLiteral("La nota no está disponible."))
                                         : DevReply::text(200, "<html><body>OK</body></html>", "text/html");
        _server->faults().answerNext(path, fault, 1);
        runSync(_model->recargar());
        QVERIFY(_model->nota());
        QCOMPARE(bodyOf(QStringLiteral("S")), before);
        QVERIFY(!_model->errorCarga());
        QVERIFY(_model->errorRecarga());
        QVERIFY2(_model->errorRecarga()->contains(reason, Qt::CaseInsensitive), qPrintable(*_model->errorRecarga()));
        // Tried again once the server answers: the notice goes.
        runSync(_model->recargar());
        QVERIFY(!_model->errorRecarga());
        QVERIFY(_model->nota());
    }

    // F5 on a note on screen with the server away: the page says so, and
    // loads the note again by itself once the server can be reached.
    void aReloadThatFailedOfflineRunsAgainWhenTheServerAnswers()
    {
        const QUrl base = _server->baseUrl();
        FakeScheduler *time = _clock.get();
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, *_clock);
        core::locator().replace<core::ConnectionWatch>(watch);
        putNote(3);
        start();
        QVERIFY(loaded());
        QVERIFY(_model->nota());
        _server->goAway();
        runSync(_model->recargar());
        QVERIFY(_model->errorRecarga());
        QVERIFY(_model->pageLoadFailed());
        QVERIFY(watch->isWatching());
        // Still away: a probe finds nobody and the failure stays.
        _clock->advance(core::ConnectionWatch::probeIntervalMs);
        spinUntil([] { return false; }, 200);
        QVERIFY(_model->errorRecarga());

        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        const int asked = count("GET", path);
        _server->comeBack();
        _clock->advance(core::ConnectionWatch::probeIntervalMs);
        QVERIFY(spinUntil([&] { return count("GET", path) > asked && !_model->errorRecarga(); }));
        QVERIFY(_model->nota());
        QVERIFY(!_model->pageLoadFailed());
        QCOMPARE(_model->sections().size(), 4);
        QVERIFY(!watch->isWatching());
    }

    // The note first opened with the server away: the page says why it could
    // not load, with "Reintentar", instead of loading for ever; once the
    // server answers the whole page loads by itself: the note, the session's
    // details (number, patient, title) and the template lists.
    void aFirstLoadThatFailedOfflineLoadsThePageWhenTheServerAnswers()
    {
        const QUrl base = _server->baseUrl();
        FakeScheduler *time = _clock.get();
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, *_clock);
        core::locator().replace<core::ConnectionWatch>(watch);
        putNote(3);
        DevSesion &s = sesion();
        s.numeroSesion = 7;
        s.pacienteId = QStringLiteral("pac-1");
        PlantillasNotaApiService plantillas(*_api);
        MarcosTerapeuticosApiService marcos(*_api);
        FakeSecureStore tokens{_clock.get()};
        AuthService::Dependencies deps;
        deps.api = _api.get();
        deps.storage = &tokens;
        deps.scheduler = _clock.get();
        deps.clock = _clock.get();
        deps.clearStackAndShow = [](const QString &) {};
        AuthService auth(deps);
        runSync(auth.loginWithPassword(QString::fromLatin1(devdemo::therapistEmail), QString::fromLatin1(devdemo::password)));
        const auto closePage = qScopeGuard([this] { _model.reset(); });
        SessionNoteViewModel::Services services;
        services.auth = &auth;
        services.sesiones = _sesiones.get();
        services.hub = _hub;
        services.plantillas = &plantillas;
        services.marcos = &marcos;
        services.scheduler = _clock.get();
        services.clock = _clock.get();
        services.navigation = _navigation;

        _server->goAway();
        _model = std::make_unique<SessionNoteViewModel>(kSesion, services);
        _model->watchTranscription();
        core::spawn(_model->loadPlantillas(), "test.loadPlantillas");
        QVERIFY(spinUntil([&] { return _model->errorCarga().has_value(); }));
        QVERIFY(_model->notaCargada());
        QVERIFY(!_model->nota());
        QVERIFY(_model->pageLoadFailed());
        QVERIFY(!_model->pageLoadError().isEmpty());
        QVERIFY(watch->isWatching());
        // Still away: a probe finds nobody and the failure stays.
        _clock->advance(core::ConnectionWatch::probeIntervalMs);
        spinUntil([] { return false; }, 200);
        QVERIFY(_model->errorCarga());
        QVERIFY(_model->pageLoadFailed());

        _server->comeBack();
        _clock->advance(core::ConnectionWatch::probeIntervalMs);
        QVERIFY(spinUntil([&] {
            return _model->nota() && _model->numeroSesion() == 7 && !_model->plantillas().estandar().isEmpty()
                && count("GET", "/api/app/marcos-terapeuticos") > 0 && _model->terapeutaNombre();
        }));
        QVERIFY(!_model->errorCarga());
        QVERIFY(!_model->pageLoadFailed());
        QVERIFY(!_model->transcribing());
        QCOMPARE(_model->sections().size(), 4);
        QCOMPARE(_model->pacienteNombre(), std::optional<QString>(QStringLiteral("Lucía Benítez")));
        QCOMPARE(_model->fichaLabel(), std::optional<QString>(QStringLiteral("Ficha de Lucía")));
        QCOMPARE(_model->tituloEscritorio(), QStringLiteral("Nota de la sesión 7"));
        QVERIFY(!watch->isWatching());
    }
};

QTEST_MAIN(TestSessionNoteLoading)
#include "test_session_note_loading.moc"
