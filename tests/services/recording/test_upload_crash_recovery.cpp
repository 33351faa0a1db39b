// A recording killed at the worst moments, then started again: the relaunch's
// recovery must deliver every window of the raw recording exactly once, finish
// the session with the raw recording's length and leave nothing on disk.

#include "audio/tramo_plan.h"
#include "core/clock.h"
#include "core/scheduler.h"
#include "platform/durable_file.h"
#include "services/recording/sealed_audio_file.h"
#include "services/recording/session_audio_keyring.h"
#include "support/upload_rig.h"
#include "support/starting_moment.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <thread>

using testing_support::UploadRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// The parent and the child file the same key under this name, so the store of the relaunch can
// open the audio the child sealed.
const QString kKeyName = QString::fromLatin1(SessionAudioKeyring::kSecureStoreKey);

// Never returns: the process stays alive, its files as they are and no destructor run, until the
// parent kills it.
[[noreturn]] void stopHere(const char *what)
{
    std::printf("READY %s\n", what);
    // Standard output is a pipe here and so buffered in blocks: unflushed, the line would stay in
    // the child and the parent would wait out its 60 s.
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Records `seconds` of a fake PCM source as the recording screen does: one
// second at a time into the store, each 60-second window written and queued
// once its trailing overlap is recorded. Stops (and waits to be killed) where
// the scenario says.
int runCrashChild(const QStringList &args)
{
    // The order of crashChild's list, once main has dropped the program's name and the flag.
    const QString root = args.value(0);
    const QString scenario = args.value(1);
    const QString key = args.value(2);
    const QUrl baseUrl(args.value(3));
    const QString token = args.value(4);
    const QString sesionId = args.value(5);
    const double seconds = args.value(6).toDouble();

    testing_support::MomentClock clock;
    core::QtScheduler scheduler;
    FakeSecureStore keys;
    // Put in before the store is made, so that the child seals with the parent's key instead of
    // making its own, which would die with it.
    keys.values.insert(kKeyName, key);
    platform::NetworkTransport wire(scheduler);
    ApiService api(baseUrl, wire, scheduler, clock);
    api.client().addInterceptor(std::make_unique<testing_support::BearerInterceptor>(token));
    SesionesApiService sesiones(api);
    SessionAudioStore::Options options;
    options.rootPath = root;
    options.secureStore = [&keys] { return &keys; };
    options.clock = &clock;
    SessionAudioStore store(options);
    TramoUploadQueueService::Collaborators c;
    c.api = &sesiones;
    c.store = &store;
    c.scheduler = &scheduler;
    c.clock = &clock;
    TramoUploadQueueService queue(std::move(c));

    if (scenario == QLatin1String("afterUpload")) {
        // The server has taken tramo 1; the manifest is about to learn it.
        DurableFile::beforeReplaceHook() = [](const QString &from, const QString &to) {
            if (!to.endsWith(QLatin1String("/manifest.json")))
                return;
            QFile file(from);
            if (file.open(QIODevice::ReadOnly)) {
                // Earlier manifests pass through here too, without a tramo 1 or with one not yet
                // sent; they are let through.
                const auto manifest = SessionAudioManifest::fromJson(file.readAll());
                if (manifest && manifest->chunk(1) && manifest->chunk(1)->state == TramoQueueState::enviado)
                    stopHere("afterUpload");
            }
        };
    }

    runSync(store.beginSession(sesionId, QStringLiteral("p-ana"), QStringLiteral("Ana María López"), std::nullopt,
                               false, false, false, QDateTime::fromMSecsSinceEpoch(clock.nowUtcMs(), Qt::UTC)));
    queue.bind(sesionId, QStringLiteral("p-ana"), QStringLiteral("Ana María López"));
    const QByteArray raw = testing_support::pcmOf(seconds);
    int nextIndex = 0;
    // The PCM takes 32 bytes a millisecond, so 32'000 bytes are one second; the same 32 turns
    // bytes into milliseconds and back below.
    const qint64 piece = 32'000;
    for (qint64 at = 0; at < raw.size(); at += piece) {
        // With 131 s the last piece starts at 130 s. Half of it, 16'000 bytes, leaves 130.5 s on
        // the disk, which the relaunch reports as 130. Windows 0 and 1 were cut and sent in
        // earlier passes.
        if (scenario == QLatin1String("midAppend") && at + piece >= raw.size()) {
            // Half of the last second reaches the disk, the rest never does.
            runSync(store.appendPcm(sesionId, raw.mid(at, piece / 2)));
            stopHere("midAppend");
        }
        runSync(store.appendPcm(sesionId, raw.mid(at, piece)));
        const qint64 elapsedMs = (at + piece) / 32;
        // Most passes have no window to give. Window 1 ends its minute at 120 s and comes out at
        // 125 s, once its overlap is recorded, which is why a child killed on it leaves 125 s of
        // raw audio.
        const TramoPlan::LivePass pass = TramoPlan::liveCut(nextIndex, elapsedMs);
        for (const TramoWindow &window : pass.windows) {
            const QByteArray pcm = raw.mid(window.audioInicioMs * 32, (window.audioFinMs - window.audioInicioMs) * 32);
            runSync(store.writeChunk(sesionId, window.indice, window.audioInicioMs, window.audioFinMs, true,
                                     testing_support::wavOf(pcm)));
            // The tramo is in the store but the queue has not heard of it: only the relaunch can
            // send it.
            if (scenario == QLatin1String("beforeUpload") && window.indice == 1)
                stopHere("beforeUpload");
            TramoUpload upload;
            upload.indice = window.indice;
            upload.path = runSync(store.chunkFile(sesionId, window.indice));
            upload.audioInicioMs = window.audioInicioMs;
            upload.audioFinMs = window.audioFinMs;
            // In afterUpload the wait below does not end for tramo 1: noting it as sent writes the
            // manifest, and the hook stops the process there.
            queue.enqueue(upload);
            // Give the upload its chance, as the real recording's event loop does.
            spinUntil([&] { return queue.isDrained(); }, 20'000);
        }
        // Carried to the next pass, so that a window already cut is not cut again.
        nextIndex = pass.nextIndex;
    }
    spinUntil([&] { return queue.isDrained(); }, 20'000);
    // The recording is never marked as finished, so what follows the second minute is still only
    // in the raw recording. A child that missed its own stop ends here too, and crashChild turns
    // it down by the name it prints.
    stopHere("allDelivered");
}

// One row of the test. An index may stand in both lists: in afterUpload tramo 1 is on the server,
// but the manifest does not say so and it is sent a second time.
struct Scenario {
    QString name;
    double seconds;
    // Windows delivered before the crash (and never sent again).
    QList<int> deliveredBefore;
    // Windows the relaunch must send, once each.
    QList<int> sentAfter;
    int totalTramos;
    // Whole seconds of raw audio on the disk at the kill, not the seconds the child was asked to
    // record.
    int duracionGrabadaSeg;
};

} // namespace

// Has to stand outside the anonymous namespace, and before the test's columns and QFETCH use the
// type.
Q_DECLARE_METATYPE(Scenario)

class TestUploadCrashRecovery : public QObject
{
    Q_OBJECT

    // Starts the child, waits until it stops at its point, kills it.
    bool crashChild(UploadRig &rig, const QString &scenario, const QString &sesionId, double seconds)
    {
        // QByteArray copies the 32 bytes within this statement, so the pointer into the returned
        // key need not last longer.
        const QByteArray keyBytes(reinterpret_cast<const char *>(SealedAudioFile::generateKey().data()), 32);
        const QString key = QString::fromLatin1(keyBytes.toBase64());
        rig.keys.values.insert(kKeyName, key);
        QProcess child;
        // The child's errors go straight to the test's own, and its standard output carries the
        // READY line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same program: the flag makes main run the recording instead of the
        // tests.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--upload-crash-child"), rig.rootPath, scenario, key,
                     rig.server.baseUrl().toString(), testing_support::devAccessToken(rig.server), sesionId,
                     QString::number(seconds)});
        if (!child.waitForStarted(10'000))
            return false;
        QByteArray output;
        // The stand-in lives in this process: keep serving it while the child records.
        const bool ready = spinUntil(
            [&] {
                // The line may come in pieces, so the output is gathered until a line ends. A
                // child that dies early ends the wait as well, and fails the check of its output
                // below.
                output += child.readAllStandardOutput();
                return output.contains('\n') || child.state() == QProcess::NotRunning;
            },
            60'000);
        child.kill();
        // The child must be gone before the relaunch opens the same folder.
        child.waitForFinished(10'000);
        return ready && output.startsWith("READY " + scenario.toUtf8());
    }

private slots:
    void theRelaunchDeliversEveryWindowOnceAndFinishes_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::newRow("killed mid-append")
            << Scenario{QStringLiteral("midAppend"), 131.0, {0, 1}, {2}, 3, 130};
        QTest::newRow("killed between a tramo's write and its upload")
            << Scenario{QStringLiteral("beforeUpload"), 131.0, {0}, {1, 2}, 3, 125};
        // The one row where a window is both delivered and sent again: 0 to 60 s is known as sent,
        // 60 to 120 s is not, and 120 to 125 s was never cut.
        QTest::newRow("killed between the upload and the manifest")
            << Scenario{QStringLiteral("afterUpload"), 131.0, {0, 1}, {1, 2}, 3, 125};
        QTest::newRow("killed after every cut tramo was delivered")
            << Scenario{QStringLiteral("allDelivered"), 131.0, {0, 1}, {2}, 3, 131};
    }

    void theRelaunchDeliversEveryWindowOnceAndFinishes()
    {
        QFETCH(Scenario, scenario);
        UploadRig rig;
        const QString id = rig.newSesion();
        QVERIFY2(crashChild(rig, scenario.name, id, scenario.seconds), "the child did not stop where scripted");
        const DevSesion *before = rig.server.sessions().find(id);
        for (int indice : scenario.deliveredBefore)
            QVERIFY2(before->tramos.contains(indice), qPrintable(QStringLiteral("tramo %1 not delivered").arg(indice)));
        QVERIFY(!before->finalizadaMs);
        // From here the counted requests are those of the relaunch alone; what the child delivered
        // was checked in the server's sessions.
        rig.server.clearRequests();

        // The relaunch.
        rig.reopen();
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        // Recovery may return with uploads still under way, so the end is awaited here: one
        // finish, and the folder deleted.
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }, 120'000));

        for (int indice = 0; indice < scenario.totalTramos; ++indice) {
            const int expected = scenario.sentAfter.contains(indice) ? 1 : 0;
            QCOMPARE(rig.putsOf(id, indice).size(), expected);
        }
        // No window past the last one, such as an empty tramo 3.
        QCOMPARE(rig.putsOf(id, scenario.totalTramos).size(), 0);
        const DevSesion *after = rig.server.sessions().find(id);
        QCOMPARE(after->tramos.size(), scenario.totalTramos);
        for (const DevTramo &tramo : after->tramos) {
            // Every tramo arrived as a whole WAV: the stand-in checks its hash.
            QVERIFY(tramo.audioBytes > 44);
            QCOMPARE(tramo.estado, 2);
        }
        QCOMPARE(after->totalTramos, std::optional<int>(scenario.totalTramos));
        QCOMPARE(after->duracionGrabadaSeg, std::optional<int>(scenario.duracionGrabadaSeg));
        QVERIFY(!rig.folderExists(id));
        // The condition is never met, so the whole 2 s pass and a late second finish would be
        // counted.
        rig.drive([] { return false; }, 2'000);
        QCOMPARE(rig.finishesOf(id).size(), 1);
    }
};

int main(int argc, char **argv)
{
    // Looked at before QTest, which would take the child's arguments for its own.
    if (argc >= 2 && qstrcmp(argv[1], "--upload-crash-child") == 0) {
        QCoreApplication app(argc, argv);
        QStringList args = app.arguments().mid(2);
        return runCrashChild(args);
    }
    QCoreApplication app(argc, argv);
    TestUploadCrashRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_upload_crash_recovery.moc"
