#include "services/recording/dictado_service.h"

#include "core/session_scope.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "dictado_hub.h"
#include "fakes/fake_recorder.h"
#include "fakes/fake_scheduler.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using testing_support::Outcome;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {

core::Task<bool> answerOf(bool *reachable)
{
    co_return *reachable;
}

core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

QByteArray pcm(int bytes, char seed)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        data[i] = char(seed + i % 97);
    return data;
}

template<class E>
bool failsWith(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString messageOf(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

class TestDictadoService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeScheduler> _time;
    std::unique_ptr<DevServer> _server;
    DevHub *_hub = nullptr;
    std::unique_ptr<DictadoHubService> _hubService;
    FakeRecorder *_recorder = nullptr;
    std::unique_ptr<DictadoService> _dictado;
    QString _connectionId;
    // What the hub service's reachability probe answers.
    bool _reachable = false;

    QList<QByteArray> audioInvocations() const
    {
        QList<QByteArray> pieces;
        for (const DevHub::Invocation &invocation : _hub->invocations())
            if (invocation.target == QStringLiteral("Audio"))
                pieces.append(QByteArray::fromBase64(QByteArray::fromStdString(invocation.arguments[0].get<std::string>())));
        return pieces;
    }
    int invocationsOf(const QString &target) const
    {
        int n = 0;
        for (const DevHub::Invocation &invocation : _hub->invocations())
            n += invocation.target == target ? 1 : 0;
        return n;
    }
    void startDictation()
    {
        runSync(_dictado->iniciar());
        QVERIFY(_dictado->activo());
        QVERIFY(spinUntil([&] { return _recorder->isOpen(); }));
        _connectionId = _hubService->hubConnection()->connectionId();
    }
    // Every Audio sent so far has reached the hub.
    bool settled(int pieces) { return spinUntil([&] { return audioInvocations().size() == pieces; }); }

private slots:
    void init()
    {
        _time = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        QVERIFY(_server->listen() != 0);
        _hub = &devdictado::dictadoHub(*_server);
        _hub->setPingIntervalMs(0);
        const QString token = testing_support::devAccessToken(*_server);
        _reachable = false;
        bool *reachable = &_reachable;
        _hubService = std::make_unique<DictadoHubService>(_server->baseUrl(), [token] { return tokenOf(token); }, *_time,
                                                          nullptr, [reachable] { return answerOf(reachable); });
        auto recorder = std::make_unique<FakeRecorder>();
        _recorder = recorder.get();
        _dictado = std::make_unique<DictadoService>(std::move(recorder), *_hubService, *_time, *_time);
    }

    void cleanup()
    {
        _dictado.reset();
        _hubService.reset();
        _server.reset();
        _time.reset();
    }

    void hubAddressFollowsTheApiBase()
    {
        QCOMPARE(DictadoHubService::hubUrlFor(QUrl(QStringLiteral("https://api.halvora.app/"))).toString(),
                 QStringLiteral("https://api.halvora.app/signalr-hubs/dictado-nota"));
        QCOMPARE(DictadoHubService::reconnectDelaysMs(), (QList<qint64>{0, 2000, 10000, 30000}));
    }

    // 4,800-byte pieces in order as Base64, the rest with the final flush,
    // then the server's final text; the hub is closed afterwards.
    void streamsPiecesInOrderAndReturnsTheFinalText()
    {
        startDictation();
        QCOMPARE(_recorder->lastConfig.sampleRate, 24000);
        QCOMPARE(_recorder->lastConfig.channels, 1);
        QCOMPARE(invocationsOf(QStringLiteral("Iniciar")), 1);
        QList<QString> partials;
        auto subscription = _dictado->parciales()->listen([&](const QString &t) { partials.append(t); });

        QByteArray all;
        const QByteArray first = pcm(4799, 1);
        _recorder->deliver(first);
        all += first;
        QCoreApplication::processEvents();
        QVERIFY(audioInvocations().isEmpty());
        const QByteArray second = pcm(4801, 7);
        _recorder->deliver(second);
        all += second;
        QVERIFY(settled(2));
        for (int i = 0; i < 20; ++i) {
            const QByteArray piece = pcm(4800 + (i % 3) * 1000, char(i));
            _recorder->deliver(piece);
            all += piece;
        }
        const QByteArray tail = pcm(1234, 9);
        _recorder->deliver(tail);
        all += tail;
        const int fullPieces = int(all.size() / 4800);
        QVERIFY(settled(fullPieces));
        QVERIFY(spinUntil([&] { return !partials.isEmpty(); }));

        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->error);
        QCOMPARE(*outcome->value, devdictado::textoFinal(all.size()));
        const QList<QByteArray> pieces = audioInvocations();
        QCOMPARE(pieces.size(), fullPieces + 1);
        for (int i = 0; i < fullPieces; ++i)
            QCOMPARE(pieces[i].size(), 4800);
        QCOMPARE(pieces.last().size(), int(all.size() % 4800));
        QCOMPARE(devdictado::audioOf(*_server, _connectionId), all);
        QVERIFY(!_dictado->activo());
        QVERIFY(_hubService->hubConnection() == nullptr);
        QVERIFY(!_recorder->isOpen() || _recorder->stops > 0);
        // A second iniciar while dictating does nothing; the next dictation
        // opens a fresh connection.
        startDictation();
        runSync(_dictado->iniciar());
        QCOMPARE(invocationsOf(QStringLiteral("Iniciar")), 2);
        QVERIFY(_connectionId != QString());
        runSync(_dictado->cancelar());
        QVERIFY(_hubService->hubConnection() == nullptr);
    }

    // The server's failures after "Detener", with and without a message.
    void serverErrorsAfterDetenerAreThrown_data()
    {
        QTest::addColumn<int>("final");
        QTest::addColumn<QString>("message");
        QTest::newRow("with text") << int(devdictado::Final::error)
                                   << QStringLiteral("El servicio de transcripción no respondió.");
        QTest::newRow("without") << int(devdictado::Final::errorSinTexto)
                                 << QStringLiteral("No se pudo transcribir el dictado.");
    }
    void serverErrorsAfterDetenerAreThrown()
    {
        QFETCH(int, final);
        QFETCH(QString, message);
        devdictado::setFinal(*_server, devdictado::Final(final));
        startDictation();
        _recorder->deliver(pcm(9600, 3));
        QVERIFY(settled(2));
        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(outcome->error);
        QVERIFY(failsWith<DictadoStateError>(outcome->error));
        QCOMPARE(messageOf(outcome->error), message);
        QVERIFY(_hubService->hubConnection() == nullptr);
    }

    // The first error of a dictation wins: a DictadoError while dictating,
    // then a send that fails.
    void firstErrorWins()
    {
        startDictation();
        _hub->sendToConnection(_connectionId, QStringLiteral("DictadoError"), nlohmann::ordered_json::array({"Primero"}));
        QVERIFY(spinUntil([&] { return _hub->invocations().size() >= 1; }));
        QTest::qWait(50);
        _hub->refuseConnections();
        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return !_hubService->isConnected(); }));
        _recorder->deliver(pcm(4800, 1));
        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(messageOf(outcome->error), QStringLiteral("Primero"));
        QVERIFY(_hubService->hubConnection() == nullptr);
    }

    // A microphone that never delivers: the guard gives up, the editor hears
    // of it, and detener throws MicrofonoSinAudioError.
    void silentMicrophone()
    {
        int fallidos = 0;
        _dictado->onMicrofonoFallido = [&] { ++fallidos; };
        startDictation();
        for (int i = 0; i < 40 && fallidos == 0; ++i) {
            _time->advance(500);
            QCoreApplication::processEvents();
        }
        QCOMPARE(fallidos, 1);
        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(failsWith<MicrofonoSinAudioError>(outcome->error));
        QCOMPARE(messageOf(outcome->error), QStringLiteral("MicrofonoSinAudioError"));
        QCOMPARE(invocationsOf(QStringLiteral("Detener")), 0);
        QVERIFY(_hubService->hubConnection() == nullptr);
    }

    void limitCallsOnLimite()
    {
        int limites = 0;
        _dictado->onLimite = [&] { ++limites; };
        startDictation();
        _time->advance(DictadoService::kLimiteMs - 1);
        QCOMPARE(limites, 0);
        _time->advance(1);
        QCOMPARE(limites, 1);
        QVERIFY(_dictado->activo());
        runSync(_dictado->cancelar());
    }

    // The server never sends the final text: after 90 s it is a failure,
    // not an empty dictation.
    void noFinalTextIsAFailure()
    {
        devdictado::setFinal(*_server, devdictado::Final::ninguno);
        startDictation();
        _recorder->deliver(pcm(4800, 1));
        QVERIFY(settled(1));
        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return invocationsOf(QStringLiteral("Detener")) == 1 && _dictado->esperandoTexto(); }));
        // The connection stays alive (the server pings, as the real one does
        // every 15 s); only the final text never comes.
        for (qint64 waited = 0; waited < DictadoService::kEsperaFinalMs - 1;) {
            const qint64 step = std::min<qint64>(10'000, DictadoService::kEsperaFinalMs - 1 - waited);
            _hub->pingAll();
            QVERIFY(spinUntil([&] { return _hubService->isConnected(); }));
            QTest::qWait(20);
            _time->advance(step);
            waited += step;
        }
        QCoreApplication::processEvents();
        QVERIFY(_hubService->isConnected());
        QVERIFY(!outcome->done);
        _time->advance(1);
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(failsWith<DictadoSinRespuestaError>(outcome->error));
        QVERIFY(_hubService->hubConnection() == nullptr);
        QVERIFY(!_dictado->activo());
    }

    // The hub dropped before "Detener": the server cannot answer, which is a failure.
    void hubDroppedBeforeDetenerIsAFailure()
    {
        startDictation();
        _recorder->deliver(pcm(4800, 1));
        QVERIFY(settled(1));
        _hub->refuseConnections();
        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return !_hubService->isConnected(); }));
        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(failsWith<DictadoSinRespuestaError>(outcome->error));
        QVERIFY(_hubService->hubConnection() == nullptr);
    }

    // cancelar during the wait makes detener answer empty.
    void cancelarEndsTheWaitEmpty()
    {
        devdictado::setFinal(*_server, devdictado::Final::ninguno);
        startDictation();
        _recorder->deliver(pcm(4800, 1));
        QVERIFY(settled(1));
        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return _dictado->esperandoTexto(); }));
        runSync(_dictado->cancelar());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY2(!outcome->error, qPrintable(messageOf(outcome->error)));
        QCOMPARE(*outcome->value, QString());
        QVERIFY(_hubService->hubConnection() == nullptr);
    }

    // The hub drops and comes back by itself: the server keeps one dictation
    // per connection, so the dictation starts again there with all its audio
    // and the final text covers what was said before the cut too.
    void aDroppedConnectionStartsTheDictationAgainWithAllOfIt()
    {
        int avisos = 0;
        _dictado->onConexion = [&] { ++avisos; };
        startDictation();
        QByteArray all = pcm(96000, 4);
        _recorder->deliver(all);
        QVERIFY(settled(20));
        const QString first = _connectionId;

        _hub->dropConnections();
        QVERIFY(spinUntil([&] {
            _time->runDue();
            return _hubService->isConnected() && invocationsOf(QStringLiteral("Iniciar")) == 2;
        }));
        const QString second = _hubService->hubConnection()->connectionId();
        QVERIFY(second != first);
        QVERIFY(spinUntil([&] { return !_dictado->sinConexion(); }));
        QVERIFY(spinUntil([&] { return avisos == 2; })); // lost, then back
        const QByteArray more = pcm(48000, 9);
        _recorder->deliver(more);
        all += more;
        QVERIFY(spinUntil([&] { return devdictado::audioOf(*_server, second).size() == all.size(); }));

        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY2(!outcome->error, qPrintable(messageOf(outcome->error)));
        QCOMPARE(*outcome->value, devdictado::textoFinal(all.size()));
        QCOMPARE(devdictado::audioOf(*_server, second), all);
    }

    // The connection is lost and does not come back: the editor hears of the
    // loss at once and, once the reconnection gives up, that nothing more will
    // be transcribed; detener says it was the connection.
    void aConnectionThatDoesNotComeBackEndsTheDictation()
    {
        int avisos = 0;
        int fallidos = 0;
        _dictado->onConexion = [&] { ++avisos; };
        _dictado->onEnvioFallido = [&] { ++fallidos; };
        startDictation();
        _recorder->deliver(pcm(9600, 1));
        QVERIFY(settled(2));
        _hub->refuseConnections();
        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return _dictado->sinConexion() && avisos == 1; }));
        // Audio said meanwhile is not sent on a connection that is not there.
        _recorder->deliver(pcm(9600, 2));
        QCoreApplication::processEvents();
        QCOMPARE(fallidos, 0);
        // Time moves from one due timer to the next (the reconnect waits and
        // the probes between them), each attempt failing on the wire in its
        // own time, until the reconnection gives up.
        QVERIFY(spinUntil([&] {
            if (fallidos == 1)
                return true;
            if (const qint64 next = _time->nextDue(); next >= 0)
                _time->advance(std::max<qint64>(0, next - _time->now()));
            return false;
        }, 60'000));
        QCOMPARE(audioInvocations().size(), 2);
        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(failsWith<DictadoSinConexionError>(outcome->error));
        QCOMPARE(invocationsOf(QStringLiteral("Detener")), 0);
        QVERIFY(_hubService->hubConnection() == nullptr);
        QVERIFY(!_dictado->activo());
    }

    // The session the dictation belongs to ends (a sign-out): its hub
    // connection closes at once, the dictation ends as one without
    // connection, nothing more of it reaches the server, and no reconnect or
    // probe brings it back into whatever session comes next.
    void theDictationHubStopsWhenItsSessionEnds()
    {
        core::SessionScope sessions;
        _hubService->followSessions(sessions);
        int fallidos = 0;
        _dictado->onEnvioFallido = [&] { ++fallidos; };
        startDictation();
        _recorder->deliver(pcm(9600, 1));
        QVERIFY(settled(2));
        const int negotiations = _hub->negotiations();

        sessions.end();
        QVERIFY(spinUntil([&] { return !_hubService->isConnected() && _hub->connectionCount() == 0; }));
        QVERIFY(spinUntil([&] { return fallidos == 1; }));
        sessions.begin();
        _reachable = true;
        _recorder->deliver(pcm(9600, 2));
        for (int second = 0; second < 90; ++second) {
            _time->advance(1000);
            QCoreApplication::processEvents();
        }
        QCOMPARE(_hub->negotiations(), negotiations);
        QCOMPARE(_hub->connectionCount(), 0);
        QCOMPARE(audioInvocations().size(), 2);
        QVERIFY(!_hubService->isReconnecting());
    }

    // The network comes back while the reconnection waits its longest (30 s
    // after three failed attempts): the dictation goes on within moments,
    // with all of its audio, not half a minute later.
    void aConnectionBackDuringALongWaitResumesWithinMoments()
    {
        startDictation();
        QByteArray all = pcm(9600, 1);
        _recorder->deliver(all);
        QVERIFY(settled(2));
        _hub->refuseConnections();
        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return _dictado->sinConexion(); }));
        auto *lost = const_cast<platform::HubConnection *>(_hubService->hubConnection());
        QSignalSpy failures(lost, &platform::HubConnection::reconnectAttemptFailed);
        // The therapist keeps dictating (the microphone is never silent long).
        auto dictateFor = [&](qint64 ms) {
            for (qint64 done = 0; done < ms; done += 500) {
                const QByteArray piece = pcm(4800, 7);
                _recorder->deliver(piece);
                all += piece;
                _time->advance(500);
                QCoreApplication::processEvents();
            }
        };
        _time->advance(0);
        QVERIFY(spinUntil([&] { return failures.count() == 1; }));
        dictateFor(2000);
        QVERIFY(spinUntil([&] { return failures.count() == 2; }));
        dictateFor(10000);
        QVERIFY(spinUntil([&] { return failures.count() == 3; }));
        // The loop now waits 30 s; the network is back 2 s into that wait.
        _hub->acceptConnections();
        _reachable = true;
        dictateFor(DictadoHubService::probeEveryMs);
        QVERIFY(spinUntil([&] { return !_dictado->sinConexion(); }));
        QCOMPARE(failures.count(), 3);
        QCOMPARE(invocationsOf(QStringLiteral("Iniciar")), 2);
        const QString second = _hubService->hubConnection()->connectionId();
        QVERIFY(spinUntil([&] { return devdictado::audioOf(*_server, second).size() == all.size(); }));
        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY2(!outcome->error, qPrintable(messageOf(outcome->error)));
        QCOMPARE(*outcome->value, devdictado::textoFinal(all.size()));
    }

    // Lost after "Detener": the corrected text cannot come, so the wait ends
    // at once rather than after 90 s.
    void aConnectionLostAfterDetenerEndsTheWaitAtOnce()
    {
        devdictado::setFinal(*_server, devdictado::Final::ninguno);
        startDictation();
        _recorder->deliver(pcm(4800, 1));
        QVERIFY(settled(1));
        const auto outcome = start(_dictado->detener());
        QVERIFY(spinUntil([&] { return _dictado->esperandoTexto(); }));
        _hub->refuseConnections();
        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(failsWith<DictadoSinConexionError>(outcome->error));
        QVERIFY(_hubService->hubConnection() == nullptr);
    }

    void failedStartLeavesNothingRunning()
    {
        _hub->refuseConnections();
        const auto outcome = start(_dictado->iniciar());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(outcome->error);
        // The microphone was never asked: the connection failed.
        QVERIFY(failsWith<DictadoSinConexionError>(outcome->error));
        QVERIFY(!_dictado->activo());
        QVERIFY(_hubService->hubConnection() == nullptr);
        QCOMPARE(_recorder->starts, 0);
    }
};

QTEST_MAIN(TestDictadoService)
#include "test_dictado_service.moc"
