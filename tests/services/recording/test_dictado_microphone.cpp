#include "services/recording/dictado_service.h"

#include "dev_hub.h"
#include "dev_server.h"
#include "dictado_hub.h"
#include "fakes/fake_scheduler.h"
#include "platform/audio_module_recorder.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QTest>
#include <QtEndian>

#include <cmath>
#include <memory>

using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {

core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

double rmsOf(const QByteArray &pcm)
{
    const qsizetype samples = pcm.size() / 2;
    if (samples == 0)
        return 0;
    double sum = 0;
    const auto *data = reinterpret_cast<const uchar *>(pcm.constData());
    for (qsizetype i = 0; i < samples; ++i) {
        const double value = qFromLittleEndian<qint16>(data + 2 * i) / 32768.0;
        sum += value * value;
    }
    return std::sqrt(sum / double(samples));
}

} // namespace

// Dictation end to end with nothing faked on the audio side: the real
// microphone layer records the tests' private sound server (a sine as the
// default microphone), the audio streams to the stand-in's dictation hub and
// its text comes back.
class TestDictadoMicrophone : public QObject
{
    Q_OBJECT

private slots:
    void dictatesFromTheMicrophoneAndGetsTheTextBack()
    {
        FakeScheduler time;
        DevServer server;
        QVERIFY(server.listen() != 0);
        DevHub &hub = devdictado::dictadoHub(server);
        hub.setPingIntervalMs(0);
        const QString token = testing_support::devAccessToken(server);
        DictadoHubService hubService(server.baseUrl(), [token] { return tokenOf(token); }, time);
        DictadoService dictado(std::make_unique<AudioModuleRecorder>(), hubService, time, time);
        bool micFailed = false;
        dictado.onMicrofonoFallido = [&] { micFailed = true; };

        QVERIFY(runSync(dictado.tienePermiso()));
        runSync(dictado.iniciar());
        QVERIFY(dictado.activo());
        const QString connectionId = hubService.hubConnection()->connectionId();
        // A second of speech: ten pieces of 100 ms at 24 kHz reach the hub.
        QVERIFY2(spinUntil([&] { return devdictado::audioOf(server, connectionId).size() >= 10 * 4800; }, 10'000),
                 qPrintable(QString::number(devdictado::audioOf(server, connectionId).size())));

        const auto outcome = start(dictado.detener());
        QVERIFY(spinUntil([&] { return outcome->done; }, 20'000));
        QVERIFY(!outcome->error);
        const QByteArray heard = devdictado::audioOf(server, connectionId);
        QCOMPARE(*outcome->value, devdictado::textoFinal(heard.size()));
        QVERIFY(outcome->value->startsWith(QStringLiteral("Dicté ")));
        QVERIFY2(rmsOf(heard) > 0.01, qPrintable(QString::number(rmsOf(heard))));
        QVERIFY(!micFailed);
        QVERIFY(!dictado.activo());
    }
};

QTEST_MAIN(TestDictadoMicrophone)
#include "test_dictado_microphone.moc"
