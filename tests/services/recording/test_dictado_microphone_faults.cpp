#include "services/recording/dictado_service.h"

#include "dev_hub.h"
#include "dev_server.h"
#include "dictado_hub.h"
#include "platform/audio_module_recorder.h"
#include "support/dev_access.h"
#include "support/microphone_faults.h"
#include "support/starting_moment.h"
#include "support/run_sync.h"

#include <QTest>

#include <memory>

using testing_support::EventLoopWatch;
using testing_support::MicrophoneFaults;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {

core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

} // namespace

// Dictation started while the microphone's source is suspended, on the real
// microphone layer and real time: the window keeps answering while the open
// waits, the therapist is told that the microphone sends no audio, and once
// the source runs again a new dictation reaches the hub.
class TestDictadoMicrophoneFaults : public QObject
{
    Q_OBJECT

    // Longest pause of the event loop that still counts as answering.
    static constexpr qint64 kAnsweringMs = 1000;

private slots:
    void initTestCase()
    {
        QVERIFY2(MicrophoneFaults::available(), "runs with the faults sound server (ctest starts it)");
    }

    void cleanup() { QVERIFY(MicrophoneFaults::wake()); }

    void dictatingOnASuspendedMicrophoneSaysSoAndWorksOnceItRuns()
    {
        core::QtScheduler scheduler;
        testing_support::MomentClock clock;
        DevServer server;
        QVERIFY(server.listen() != 0);
        DevHub &hub = devdictado::dictadoHub(server);
        hub.setPingIntervalMs(0);
        const QString token = testing_support::devAccessToken(server);
        DictadoHubService hubService(server.baseUrl(), [token] { return tokenOf(token); }, scheduler);
        DictadoService dictado(std::make_unique<AudioModuleRecorder>(), hubService, scheduler, clock);
        bool micFailed = false;
        dictado.onMicrofonoFallido = [&] { micFailed = true; };

        QVERIFY(MicrophoneFaults::suspend());
        // The editor asks for the microphone before it dictates, which loads
        // the microphone layer; what is watched here is the open alone (the
        // instrumented build takes seconds to load that layer).
        runSync(dictado.tienePermiso());
        EventLoopWatch watch;
        const auto starting = start(dictado.iniciar());
        // The open waits for the source, its time-out, one reopen, and then
        // the therapist hears about it.
        QVERIFY(spinUntil([&] { return micFailed; }, 30'000));
        QVERIFY2(watch.longestGapMs() < kAnsweringMs, qPrintable(QString::number(watch.longestGapMs())));
        QVERIFY(spinUntil([&] { return starting->done; }));
        runSync(dictado.cancelar());

        QVERIFY(MicrophoneFaults::wake());
        micFailed = false;
        runSync(dictado.iniciar(), 20'000);
        QVERIFY(dictado.activo());
        const QString connectionId = hubService.hubConnection()->connectionId();
        QVERIFY2(spinUntil([&] { return devdictado::audioOf(server, connectionId).size() >= 10 * 4800; }, 15'000),
                 qPrintable(QString::number(devdictado::audioOf(server, connectionId).size())));
        QVERIFY(!micFailed);
        runSync(dictado.cancelar());
    }
};

QTEST_MAIN(TestDictadoMicrophoneFaults)
#include "test_dictado_microphone_faults.moc"
