/*
 * Tests the live connection for notes against a DevServer and its hub: joining and leaving rooms,
 * turning hub messages into typed events, and getting the connection back after a loss. The
 * service signals its events and connection changes, which init() collects into lists that the
 * tests compare with what the hub recorded. Time is virtual: restart waits pass only when a test
 * advances the FakeScheduler, while network traffic is real and has to be awaited with spinUntil.
 * The usual pattern is therefore to wait until a timer is set, advance the clock, and then wait
 * for the effect on the hub.
 */
#include "services/notes/notas_hub_service.h"

#include "core/app_lifecycle.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "notes_hub.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QTest>

#include <memory>

using platform::HubConnectionState;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using Json = nlohmann::ordered_json;

namespace {

// Wraps a ready string as a task, the form in which the service asks for its token.
core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

// A Qt message handler is a plain function and cannot capture anything, so the target list is
// reached through this pointer. Null means that nothing is collected.
QStringList *g_lines = nullptr;

// Keeps only lines of the service's own logging category. While it is installed, messages of other
// categories are dropped and not handed to the earlier handler.
void captureLines(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (g_lines && QByteArray(context.category) == "halvora.notas-hub")
        g_lines->append(message);
}

} // namespace

class TestNotasHubService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    // Points at the hub obtained from _server and is not owned here; cleanup() clears it before
    // the server goes.
    DevHub *_hub = nullptr;
    std::unique_ptr<core::AppLifecycle> _lifecycle;
    std::unique_ptr<NotasHubService> _notas;
    QString _token;
    // How often the service asked for a token, which shows whether a connection was shared or
    // built anew.
    int _tokenCalls = 0;
    // Holding the shared pointers keeps the events readable after the signal has returned.
    QList<std::shared_ptr<const NotaHubEvent>> _events;
    // Each connection state the service signalled, in order and with repeats, so its size also
    // counts failed attempts.
    QList<bool> _published;

    // Counts the calls of one method that the hub has recorded since init(), over all connections.
    int invocationsOf(const QString &target) const
    {
        int count = 0;
        for (const DevHub::Invocation &invocation : _hub->invocations())
            count += invocation.target == target ? 1 : 0;
        return count;
    }

    // Empty as long as the service has no connection object. The value changes after a reconnect,
    // so it should be read anew and not stored when the current connection is meant.
    QString connectionId() const { return _notas->hubConnection() ? _notas->hubConnection()->connectionId() : QString(); }

    // Every message the hub sent before this has been handled: the join's
    // completion travels behind them on the same socket.
    void roundTrip() { QVERIFY(runSync(_notas->join(QStringLiteral("ronda"), QStringLiteral("prueba")))); }

    // Waits until the restart loop sleeps until `due` (virtual ms).
    bool loopWaitsUntil(qint64 due)
    {
        return spinUntil([&] { return _clock->nextDue() == due; });
    }

private slots:
    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        QVERIFY(_server->listen() != 0);
        _hub = &devnotes::notesHub(*_server);
        _hub->setPingIntervalMs(0);
        _token = testing_support::devAccessToken(*_server);
        _tokenCalls = 0;
        _lifecycle = std::make_unique<core::AppLifecycle>();
        // The token function counts its calls and reads _token at the time of the call, not when
        // the service is built.
        _notas = std::make_unique<NotasHubService>(
            _server->baseUrl(),
            [this] {
                ++_tokenCalls;
                return tokenOf(_token);
            },
            *_clock, _lifecycle.get());
        // Qt Test uses one object for all test functions, so the lists would otherwise still hold
        // entries from the test before.
        _events.clear();
        _published.clear();
        connect(_notas.get(), &NotasHubService::events, this,
                [this](const std::shared_ptr<const NotaHubEvent> &event) { _events.append(event); });
        connect(_notas.get(), &NotasHubService::connection, this, [this](bool connected) { _published.append(connected); });
    }

    void cleanup()
    {
        // The service goes first, because it was given the clock by reference and the lifecycle
        // object as a plain pointer.
        _notas.reset();
        _lifecycle.reset();
        _hub = nullptr;
        _server.reset();
        _clock.reset();
    }

    void theHubAddressHangsOffTheApiBase_data()
    {
        // The first two rows must give the same address, with neither a doubled nor a missing
        // slash. The third shows that a path in the base is kept and the hub's path added after
        // it.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("hub");
        QTest::newRow("trailing slash") << "https://api.halvora.app/" << "https://api.halvora.app/signalr-hubs/notas-clinicas";
        QTest::newRow("no slash") << "https://api.halvora.app" << "https://api.halvora.app/signalr-hubs/notas-clinicas";
        QTest::newRow("base path") << "https://h.example/backend/" << "https://h.example/backend/signalr-hubs/notas-clinicas";
    }

    void theHubAddressHangsOffTheApiBase()
    {
        QFETCH(QString, base);
        QFETCH(QString, hub);
        QCOMPARE(NotasHubService::_defaultUrl(QUrl(base)).toString(), hub);
    }

    void joiningConnectsOnceAndLogsTheFixedLines()
    {
        QStringList lines;
        g_lines = &lines;
        const QtMessageHandler previous = qInstallMessageHandler(captureLines);
        // No connection object exists until the first join.
        QVERIFY(!_notas->hubConnection());
        // Both joins are started before the event loop is spun, so the second one arrives while
        // the first is still connecting.
        auto first = start(_notas->join(QStringLiteral("s1")));
        auto second = start(_notas->join(QStringLiteral("s2"), QStringLiteral("watcher")));
        QVERIFY(spinUntil([&] { return first->done && second->done; }));
        // Put back before the comparisons below, because a failed one returns from the function at
        // once, and `lines` ends with it.
        qInstallMessageHandler(previous);
        g_lines = nullptr;

        QVERIFY(*first->value && *second->value);
        QCOMPARE(_hub->negotiations(), 1); // concurrent joins share one start
        QCOMPARE(_tokenCalls, 1);
        QCOMPARE(_hub->groupsOf(connectionId()), (QStringList{"sesion:s1", "sesion:s2"}));
        QVERIFY(_notas->isConnected());
        QVERIFY(_published.contains(true));
        const QString url = _server->baseUrl().toString() + QStringLiteral("signalr-hubs/notas-clinicas");
        QCOMPARE(lines.value(0), QStringLiteral("NotasHub connecting url=") + url);
        QCOMPARE(lines.value(1), QStringLiteral("NotasHub connected state=HubConnectionState.Connected"));
        QVERIFY(lines.contains(QStringLiteral("NotasHub join ok sesion=s1 state=HubConnectionState.Connected")));
        // The token must not turn up in any collected line, the one with the address included.
        for (const QString &line : lines)
            QVERIFY2(!line.contains(_token), qPrintable(line));
    }

    // A session room can have several owners, here "screen" and "watcher". Each join is sent to
    // the hub, but leaving is sent only when no owner remains: the first leave keeps the count of
    // SalirSesion at 0, the second raises it to 1.
    void aRoomIsLeftOnlyWhenItsLastOwnerLeaves()
    {
        QVERIFY(runSync(_notas->join(QStringLiteral("s1"), QStringLiteral("screen"))));
        QVERIFY(runSync(_notas->join(QStringLiteral("s1"), QStringLiteral("watcher"))));
        QCOMPARE(invocationsOf(QStringLiteral("UnirseSesion")), 2); // sent on every join
        QCOMPARE(_notas->ownersOf(QStringLiteral("s1")), (QStringList{"screen", "watcher"}));

        runSync(_notas->leave(QStringLiteral("s1"), QStringLiteral("screen")));
        QCOMPARE(invocationsOf(QStringLiteral("SalirSesion")), 0);
        // The connection is still in the group, since "watcher" has not left yet.
        QCOMPARE(_hub->groupMembers(devnotes::sessionGroup(QStringLiteral("s1"))), QStringList{connectionId()});

        runSync(_notas->leave(QStringLiteral("s1"), QStringLiteral("watcher")));
        QCOMPARE(invocationsOf(QStringLiteral("SalirSesion")), 1);
        QVERIFY(_hub->groupMembers(devnotes::sessionGroup(QStringLiteral("s1"))).isEmpty());
        QVERIFY(_notas->rooms().isEmpty());

        // A session never joined is still left on the server when connected.
        runSync(_notas->leave(QStringLiteral("nunca")));
        QCOMPARE(invocationsOf(QStringLiteral("SalirSesion")), 2);
        // Leaving every room keeps the connection.
        QVERIFY(_notas->isConnected());
    }

    void consultRoomsHaveNoOwners()
    {
        // Two joins and a single leave: the consult is listed once, and that one leave is enough
        // to take the connection out of the group.
        QVERIFY(runSync(_notas->joinConsulta(QStringLiteral("p1"))));
        QVERIFY(runSync(_notas->joinConsulta(QStringLiteral("p1"))));
        QCOMPARE(_notas->consultas(), QStringList{"p1"});
        runSync(_notas->leaveConsulta(QStringLiteral("p1")));
        QCOMPARE(invocationsOf(QStringLiteral("SalirConsulta")), 1);
        QVERIFY(_hub->groupsOf(connectionId()).isEmpty());
    }

    void hubMessagesBecomeTypedEvents_data()
    {
        // Each row gives the hub method, its arguments as a JSON array, and the event expected in
        // short form. An empty form means that the message must be dropped without an event.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("expected"); // a short form of the event, empty for none

        QTest::newRow("state as text") << "EstadoNota" << QByteArray(R"(["s1","3"])") << "estado s1 3";
        QTest::newRow("state as real") << "EstadoNota" << QByteArray(R"(["s1",2.7])") << "estado s1 2";
        // A null state counts as 0 and still gives an event, whereas the row further down without
        // a second argument gives none.
        QTest::newRow("state absent") << "EstadoNota" << QByteArray(R"(["s1",null])") << "estado s1 0";
        QTest::newRow("state not a number") << "EstadoNota" << QByteArray(R"(["s1","listo"])") << "estado s1 0";
        QTest::newRow("state without it") << "EstadoNota" << QByteArray(R"(["s1"])") << "";
        QTest::newRow("numeric session id") << "EstadoNota" << QByteArray(R"([42,1])") << "estado 42 1";
        // Only "lectura" is sent, so the 60000 is the value the estimated duration takes when it
        // is absent.
        QTest::newRow("stages") << "EtapasNota" << QByteArray(R"(["s1",{"lectura":2}])") << "etapas s1 2 60000";
        QTest::newRow("stages not an object") << "EtapasNota" << QByteArray(R"(["s1",[1]])") << "";
        QTest::newRow("stages of the wrong kind") << "EtapasNota" << QByteArray(R"(["s1",{"lectura":"2"}])") << "";
        QTest::newRow("step") << "RazonamientoPaso" << QByteArray(R"(["s1",{"orden":4,"texto":"t"}])") << "paso s1 4";
        // The 5 in the middle is left out and the two objects around it keep their order.
        QTest::newRow("partial skips non-objects") << "NotaParcial"
                                                   << QByteArray(R"(["s1",[{"codigo":"S"},5,{"codigo":"O"}]])")
                                                   << "parcial s1 S,O";
        // An empty list is valid and gives an event without sections. The space at the end belongs
        // to the expected text, because the format puts one before the codes.
        QTest::newRow("partial empty") << "NotaParcial" << QByteArray(R"(["s1",[]])") << "parcial s1 ";
        QTest::newRow("partial not a list") << "NotaParcial" << QByteArray(R"(["s1",{}])") << "";
        QTest::newRow("corrections") << "CorreccionesListas" << QByteArray(R"(["s1",2,"1"])") << "correcciones s1 2 1";
        QTest::newRow("corrections, two arguments") << "CorreccionesListas" << QByteArray(R"(["s1",2])") << "";
        QTest::newRow("note") << "NotaLista" << QByteArray(R"(["s1",{"id":"n1","sesionId":"s1","estado":3}])")
                              << "lista s1 n1 3";
        QTest::newRow("note that does not read") << "NotaLista" << QByteArray(R"(["s1",{"sesionId":"s1"}])") << "";
        QTest::newRow("error") << "NotaError" << QByteArray(R"(["s1","Sin audio"])") << "error s1 Sin audio";
        // An absent text arrives as the word "null" and not as an empty string.
        QTest::newRow("error absent text") << "NotaError" << QByteArray(R"(["s1",null])") << "error s1 null";
        // Surplus arguments are ignored; compare the rows with too few, which give no event.
        QTest::newRow("answer state") << "RespuestaEstado" << QByteArray(R"(["m1","pensando","extra"])")
                                      << "consultaEstado m1 pensando";
        QTest::newRow("answer piece") << "RespuestaParcial" << QByteArray(R"(["m1","Hola "])") << "consultaParcial m1 Hola ";
        QTest::newRow("answer") << "RespuestaLista"
                                << QByteArray(R"([{"id":"m1","rol":1,"texto":"Listo","estado":1}])") << "consultaLista m1";
        QTest::newRow("answer not an object") << "RespuestaLista" << QByteArray(R"(["m1"])") << "";
        QTest::newRow("answer error") << "RespuestaError" << QByteArray(R"(["m1","falló"])") << "consultaError m1 falló";
        QTest::newRow("title") << "ConsultaTitulo" << QByteArray(R"(["c1","Sueño"])") << "titulo c1 Sueño";
        QTest::newRow("title without text") << "ConsultaTitulo" << QByteArray(R"(["c1"])") << "";
    }

    // Sends one raw message through the hub and writes each resulting event in the short form of
    // the data table. The service must have joined first, as only a connected client receives what
    // the hub sends to all.
    void hubMessagesBecomeTypedEvents()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, arguments);
        QFETCH(QString, expected);
        QVERIFY(runSync(_notas->join(QStringLiteral("s1"))));
        _events.clear();
        _hub->sendToAll(target, Json::parse(arguments.toStdString()));
        // Without this wait, a row that expects no event would pass simply because the message had
        // not arrived yet.
        roundTrip();

        QStringList seen;
        for (const auto &event : _events) {
            // The kind tells which class the event has, so every static_cast below relies on the
            // two matching.
            switch (event->kind()) {
            case NotaHubEventKind::estado: {
                const auto &e = static_cast<const NotaEstadoEvent &>(*event);
                seen << QStringLiteral("estado %1 %2").arg(e.sesionId).arg(e.estado);
                break;
            }
            case NotaHubEventKind::etapas: {
                const auto &e = static_cast<const NotaEtapasEvent &>(*event);
                seen << QStringLiteral("etapas %1 %2 %3").arg(e.sesionId).arg(e.etapas.lectura()).arg(e.etapas.duracionEstimadaMs());
                break;
            }
            case NotaHubEventKind::razonamientoPaso: {
                const auto &e = static_cast<const NotaRazonamientoPasoEvent &>(*event);
                seen << QStringLiteral("paso %1 %2").arg(e.sesionId).arg(e.paso.orden());
                break;
            }
            case NotaHubEventKind::parcial: {
                const auto &e = static_cast<const NotaParcialEvent &>(*event);
                QStringList codes;
                for (const auto &seccion : e.secciones)
                    codes << seccion.codigo();
                seen << QStringLiteral("parcial %1 %2").arg(e.sesionId, codes.join(QLatin1Char(',')));
                break;
            }
            case NotaHubEventKind::correcciones: {
                const auto &e = static_cast<const NotaCorreccionesEvent &>(*event);
                seen << QStringLiteral("correcciones %1 %2 %3").arg(e.sesionId).arg(e.aplicadas).arg(e.sugeridas);
                break;
            }
            case NotaHubEventKind::lista: {
                const auto &e = static_cast<const NotaListaEvent &>(*event);
                seen << QStringLiteral("lista %1 %2 %3").arg(e.sesionId, e.nota.id()).arg(e.nota.estado());
                break;
            }
            case NotaHubEventKind::error: {
                const auto &e = static_cast<const NotaErrorEvent &>(*event);
                // Both strings go into a single arg() call, so a percent sign within the first
                // cannot be taken for a place marker.
                seen << QStringLiteral("error %1 %2").arg(e.sesionId, e.mensaje);
                break;
            }
            case NotaHubEventKind::consultaEstado: {
                const auto &e = static_cast<const ConsultaEstadoEvent &>(*event);
                seen << QStringLiteral("consultaEstado %1 %2").arg(e.mensajeId, e.estado);
                break;
            }
            case NotaHubEventKind::consultaParcial: {
                const auto &e = static_cast<const ConsultaParcialEvent &>(*event);
                seen << QStringLiteral("consultaParcial %1 %2").arg(e.mensajeId, e.texto);
                break;
            }
            case NotaHubEventKind::consultaLista:
                seen << QStringLiteral("consultaLista ") + static_cast<const ConsultaListaEvent &>(*event).mensaje.id();
                break;
            case NotaHubEventKind::consultaError: {
                const auto &e = static_cast<const ConsultaErrorEvent &>(*event);
                seen << QStringLiteral("consultaError %1 %2").arg(e.mensajeId, e.error);
                break;
            }
            case NotaHubEventKind::consultaTitulo: {
                const auto &e = static_cast<const ConsultaTituloEvent &>(*event);
                seen << QStringLiteral("titulo %1 %2").arg(e.conversacionId, e.titulo);
                break;
            }
            }
        }
        // Comparing whole lists also catches a message that leads to more than one event.
        QCOMPARE(seen, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    void aScriptedGenerationArrivesInOrder()
    {
        QVERIFY(runSync(_notas->join(QStringLiteral("s1"))));
        _events.clear();
        devnotes::scriptNoteGeneration(*_server, QStringLiteral("s1"));
        // Waits for all six events before comparing, so the check below covers order as well as
        // number.
        QVERIFY(spinUntil([&] { return _events.size() == 6; }));
        QList<NotaHubEventKind> kinds;
        for (const auto &event : _events)
            kinds << event->kind();
        QCOMPARE(kinds, (QList<NotaHubEventKind>{NotaHubEventKind::estado, NotaHubEventKind::etapas,
                                                 NotaHubEventKind::razonamientoPaso, NotaHubEventKind::parcial,
                                                 NotaHubEventKind::correcciones, NotaHubEventKind::lista}));
        // The cast is valid because the comparison above has just shown that the last event is of
        // kind lista.
        const auto &lista = static_cast<const NotaListaEvent &>(*_events.last());
        QCOMPARE(lista.nota.sesionId(), QString("s1"));
        QCOMPARE(lista.nota.contenido()->secciones().size(), 4);
    }

    void aJoinWhileOfflineIsRetriedOnTheRestartScheduleUntilTheServerIsBack()
    {
        _hub->refuseConnections();
        // The join reports failure, but the room is remembered, and this is what lets a later
        // attempt join it without another call.
        QVERIFY(!runSync(_notas->join(QStringLiteral("s1"))));
        QCOMPARE(_notas->rooms(), QStringList{"s1"});
        QVERIFY(_notas->isRestarting());
        QCOMPARE(_published.last(), false);
        // All later due times are counted from this moment of virtual time.
        const qint64 failedAt = _clock->now();

        // Waits between attempts: 0, 2000, 5000, 10000, 15000, 30000, 30000.
        // Each failed attempt publishes false, then the loop sleeps.
        const QList<qint64> waits{0, 2000, 5000, 10000, 15000, 30000, 30000};
        qint64 due = failedAt;
        // Round n first waits for the n+1st false, which shows that the previous attempt has
        // ended, and then checks when the next one is due. For n = 1 that is failedAt + 2000:
        // after 1999 ms there are still 2 negotiations, and 1 ms later there are 3. The first join
        // counts as one, hence the offsets 1 + n and 2 + n.
        for (int n = 0; n < waits.size(); ++n) {
            due += waits[n];
            QVERIFY(spinUntil([&] { return _published.size() == 1 + n; }));
            QCOMPARE(_clock->nextDue(), due);
            // The last round only checks the due time, failedAt + 92000, and leaves that attempt
            // pending for the part after the loop.
            if (n + 1 == waits.size())
                break;
            // A wait of 0 has no earlier moment at which to check that nothing has happened yet.
            if (waits[n] > 0) {
                _clock->advance(due - _clock->now() - 1);
                QCOMPARE(_hub->negotiations(), 1 + n);
            }
            _clock->advance(due - _clock->now());
            QVERIFY(spinUntil([&] { return _hub->negotiations() == 2 + n; }));
        }
        // The six waits have the indices 0 to 5, and the counter stays at 5 while the last wait of
        // 30000 repeats.
        QCOMPARE(_notas->restartAttempt(), 5);

        // The server is back: the next attempt joins the room by itself.
        _hub->acceptConnections();
        // Moves the clock on by the remaining 30000 ms to the attempt left pending above.
        _clock->advance(due - _clock->now());
        QVERIFY(spinUntil([&] { return !_hub->groupMembers(devnotes::sessionGroup(QStringLiteral("s1"))).isEmpty(); }));
        QVERIFY(spinUntil([&] { return !_notas->isRestarting(); }));
        QCOMPARE(_notas->restartAttempt(), 0);
        QVERIFY(_notas->isConnected());
        QCOMPARE(_published.last(), true);
        // The failed join never reached the hub as a call, so the only one recorded is the one
        // sent after the restart.
        QCOMPARE(invocationsOf(QStringLiteral("UnirseSesion")), 1);
    }

    void aReconnectRejoinsEveryRoomAndResetsTheAttempts()
    {
        QVERIFY(runSync(_notas->join(QStringLiteral("s1"))));
        QVERIFY(runSync(_notas->join(QStringLiteral("s2"), QStringLiteral("watcher"))));
        QVERIFY(runSync(_notas->joinConsulta(QStringLiteral("p1"))));
        // Kept to show later that the reconnect produced a new connection, which starts without
        // any groups on the hub.
        const QString before = connectionId();
        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return _notas->hubConnection()->state() == HubConnectionState::Reconnecting; }));
        QCOMPARE(_published.last(), false);
        QVERIFY(!_notas->isRestarting()); // the hub client's own reconnect comes first
        // The first reconnect wait is 0, so the attempt is already due and runs without moving the
        // time forward.
        _clock->advance(0);
        QVERIFY(spinUntil([&] { return _hub->groupsOf(connectionId()).size() == 3; }));
        QVERIFY(connectionId() != before);
        QCOMPARE(_hub->groupsOf(connectionId()), (QStringList{"consulta:p1", "sesion:s1", "sesion:s2"}));
        // One token for the first connection and one for the reconnect: the service asks again and
        // does not reuse the old one.
        QCOMPARE(_tokenCalls, 2);
        QVERIFY(spinUntil([&] { return _published.last(); }));
        QCOMPARE(_notas->restartAttempt(), 0);
    }

    // Pausing stops the retries: a connection closed meanwhile stays closed. Resuming makes one
    // attempt at once, and if that fails, nothing more is scheduled until the next resume.
    void whilePausedAClosedConnectionSchedulesNothingAndResumeTriesOnceAtOnce()
    {
        QVERIFY(runSync(_notas->join(QStringLiteral("s1"))));
        _lifecycle->setState(core::AppLifecycleState::Paused);
        QVERIFY(_notas->isPaused());
        _hub->refuseConnections();
        _hub->closeConnections(QStringLiteral("Mantenimiento"), false);
        QVERIFY(spinUntil([&] { return _notas->hubConnection()->state() == HubConnectionState::Disconnected; }));
        QVERIFY(!_notas->isRestarting());
        // Two minutes is well beyond the longest wait of 30 s, so a scheduled restart would have
        // run and raised the count above 1.
        _clock->advance(120000);
        QCOMPARE(_hub->negotiations(), 1);

        // One attempt, without waiting; a failure schedules nothing more.
        _lifecycle->setState(core::AppLifecycleState::Resumed);
        QVERIFY(!_notas->isPaused());
        QVERIFY(spinUntil([&] { return _hub->negotiations() == 2; }));
        QVERIFY(spinUntil([&] { return !_published.isEmpty() && !_published.last(); }));
        // The same margin again, this time to show that the failed attempt after the resume left
        // no timer behind.
        _clock->advance(120000);
        QCOMPARE(_hub->negotiations(), 2);

        // A resume while connected rejoins the rooms.
        _hub->acceptConnections();
        // The first resume connects again, and the count of joins is taken only after it. The
        // second finds the connection open and must add exactly one call, as there is one room.
        runSync(_notas->resume());
        QVERIFY(_notas->isConnected());
        const int joins = invocationsOf(QStringLiteral("UnirseSesion"));
        runSync(_notas->resume());
        QCOMPARE(invocationsOf(QStringLiteral("UnirseSesion")), joins + 1);
    }

    // Two layers of retrying follow each other: the hub client makes its own attempts first, and
    // only when it has used them up does the service's restart loop take over.
    void whenTheHubClientGivesUpTheServiceKeepsTrying()
    {
        QVERIFY(runSync(_notas->join(QStringLiteral("s1"))));
        _hub->refuseConnections();
        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return _notas->hubConnection()->state() == HubConnectionState::Reconnecting; }));
        // The hub client's six attempts: 0, 2, 5, 10, 15 and 30 s.
        int failed = 0;
        // Counts the hub client's own failures, so that each round below can wait for the end of
        // its attempt before the next due time is read.
        connect(_notas->hubConnection(), &platform::HubConnection::reconnectAttemptFailed, this, [&] { ++failed; });
        qint64 due = _clock->now();
        int attempt = 0;
        // The hub client follows the same waits as the service. Counted from the drop, the
        // attempts fall at 0, 2, 7, 17, 32 and 62 s.
        for (const qint64 wait : NotasHubService::restartDelaysMs()) {
            due += wait;
            QCOMPARE(_clock->nextDue(), due);
            _clock->advance(due - _clock->now());
            ++attempt;
            QVERIFY(spinUntil([&] { return failed == attempt; }));
        }
        // One negotiation for the first connection and six for the failed reconnects; the
        // service's loop has not made an attempt of its own yet.
        QCOMPARE(_hub->negotiations(), 1 + 6);
        QVERIFY(spinUntil([&] { return _notas->isRestarting(); }));
        QVERIFY(spinUntil([&] { return _notas->hubConnection()->state() == HubConnectionState::Disconnected; }));
        _hub->acceptConnections();
        // The clock is advanced only once a due time is reported, as there would otherwise be
        // nothing for it to run. The service's loop starts again with a wait of 0, so advance(0)
        // is enough.
        QVERIFY(spinUntil([&] { return _clock->nextDue() >= 0; }));
        _clock->advance(0);
        QVERIFY(spinUntil([&] { return _notas->isConnected() && !_notas->isRestarting(); }));
        // Being connected is not enough: the room joined at the start must also be back on the new
        // connection.
        QVERIFY(spinUntil([&] { return _hub->groupsOf(connectionId()) == QStringList{"sesion:s1"}; }));
    }
};

QTEST_MAIN(TestNotasHubService)
#include "test_notas_hub_service.moc"
