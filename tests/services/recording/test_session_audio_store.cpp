/*
 * Exercises SessionAudioStore over a real temporary folder, with the key kept in a secure store in
 * memory. Most tests build a StoreRig, run the store's tasks to their end with runSync, and then
 * check both the store's answers and the files on disk. A restart is played by reopen, which puts
 * a new store over the same folder and key. The crash tests instead start this same executable as
 * a child, which stops just before a manifest replace and is killed there; main tells the two
 * roles apart by the arguments.
 */
#include "audio/wav_audio.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_store.h"
#include "platform/durable_file.h"
#include "services/recording/sealed_audio_file.h"
#include "services/recording/session_audio_store.h"
#include "platform/secure_store.h"
#include "support/run_sync.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <thread>

using testing_support::runSync;

namespace {

// The name the store looks its key up under; a key planted under it, as the crash tests do, is the
// one the store uses.
const QString kKeyName = QString::fromLatin1(SessionAudioKeyring::kSecureStoreKey);

// The same size and seed give the same bytes, so a test can rebuild the audio a killed child
// recorded without having it passed over.
QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

QByteArray wavOf(const QByteArray &pcm)
{
    const auto wav = WavAudio::wrapPcm16(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t *>(pcm.constData()), std::size_t(pcm.size())));
    // QByteArray copies the bytes, so the result outlives the local buffer.
    return QByteArray(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
}

// A file that cannot be opened gives empty bytes, just as an empty file does.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Several tests plant files in session folders the store never made, so the parents are
    // created first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Ends the whole run, because checks made without the planted file would say nothing.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// A store over a folder of its own, its key in memory.
struct StoreRig {
    // The order of these members matters: they are destroyed in reverse, so the store goes first,
    // while the folder, the keys and the clock it was given still exist.
    QTemporaryDir dir;
    FakeSecureStore keys;
    FakeScheduler clock;
    std::unique_ptr<SessionAudioStore> store;

    StoreRig() { reopen(); }
    QString root() const { return dir.filePath(QStringLiteral("session_uploads")); }
    QString file(const QString &relative) const { return root() + QLatin1Char('/') + relative; }
    // A new store over the same folder and key, as after a restart.
    void reopen()
    {
        SessionAudioStore::Options options;
        options.rootPath = root();
        // The options hold this rig's own address and that of its clock, so a rig must not be
        // copied or moved while its store is in use.
        options.secureStore = [this] { return &keys; };
        options.clock = &clock;
        // The new store is built before the assignment destroys the old one, so for a moment both
        // exist over the same folder.
        store = std::make_unique<SessionAudioStore>(options);
    }
    // Waits for the task, so the manifest is in place when this returns. The patient fields are
    // fixed because most tests care just about the id and the start time.
    SessionAudioManifest begin(const QString &id, qint64 startedAtMs = 1'767'225'600'000)
    {
        return runSync(store->beginSession(id, QStringLiteral("p-1"), QStringLiteral("Ana"), std::nullopt, false, false,
                                           false, at(startedAtMs)));
    }
    std::optional<SessionAudioManifest> manifest(const QString &id) { return runSync(store->readManifest(id)); }
};

// True when the task ends with Exception or a type derived from it. Any other exception gives
// false, the same as no exception, so a failed check does not tell the two apart. The task is
// moved in because a QCoro task cannot be copied.
template<typename Exception, typename T>
bool throws(QCoro::Task<T> task)
{
    try {
        runSync(std::move(task));
    } catch (const Exception &) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

// ---- The child process of the crash tests ----------------------------------

// Records into the store until the scripted manifest replace, reports the
// temporary file it wrote and waits there to be killed.
int runCrashChild(const QString &root, const QString &scenario, const QString &key)
{
    // The parent passes in the key, so it can open what this process sealed; a key made here would
    // be lost with the kill.
    FakeSecureStore keys;
    keys.values.insert(kKeyName, key);
    SessionAudioStore::Options options;
    options.rootPath = root;
    options.secureStore = [&keys] { return &keys; };
    SessionAudioStore store(options);

    // The manifest is written by beginSession, then by writeChunk, then by markFinalized;
    // appendPcm does not write it. Stopping at the second write leaves a tramo file the manifest
    // does not list, and stopping at the third leaves a session whose finalizing never took
    // effect.
    const int stopAtManifestWrite = scenario == QLatin1String("finalize") ? 3 : 2;
    int manifestWrites = 0;
    DurableFile::beforeReplaceHook() = [&](const QString &from, const QString &to) {
        // The counter moves only for manifest targets, since the first test cuts the condition
        // short for others. Replaces of other files therefore do not shift the count.
        if (!to.endsWith(QLatin1String("/manifest.json")) || ++manifestWrites < stopAtManifestWrite)
            return;
        std::printf("READY %s\n", qPrintable(from));
        // Output to a pipe is buffered, so without the flush the line would stay in this process
        // and vanish with it.
        std::fflush(stdout);
        // Never returns, so the replace that would follow the hook cannot happen before the kill.
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    };

    const QString id = scenario == QLatin1String("finalize") ? QStringLiteral("s-finalize") : QStringLiteral("s-chunk");
    runSync(store.beginSession(id, std::nullopt, QStringLiteral("Ana"), std::nullopt, false, false, false, at(1000)));
    // 32000 bytes in pieces of 640 make 50 appends. All of them come before writeChunk, whose
    // manifest write folds their length in.
    const QByteArray first = noise(32000, 1);
    for (qint64 piece = 0; piece < first.size(); piece += 640)
        runSync(store.appendPcm(id, first.mid(piece, 640)));
    runSync(store.writeChunk(id, 0, 0, 1000, true, wavOf(first)));
    // These 16000 bytes come after the tramo's manifest write. In the finalize scenario the
    // manifest on disk therefore says 32000 while the recording holds 48000; the chunk scenario
    // stops before reaching this.
    const QByteArray second = noise(16000, 2);
    for (qint64 piece = 0; piece < second.size(); piece += 640)
        runSync(store.appendPcm(id, second.mid(piece, 640)));
    runSync(store.markFinalized(id, 1, 1));
    // Reached only when the hook did not stop the run. The process then exits normally, which
    // crashChild reports as a failure.
    return 0;
}

} // namespace

// Qt Test runs each private slot as a test, which is why crashChild, a helper with arguments, is
// declared outside them.
class TestSessionAudioStore : public QObject
{
    Q_OBJECT

    // Runs the child until it stops before the scripted replace, then kills it.
    QString crashChild(StoreRig &rig, const QString &scenario)
    {
        // The 32 key bytes travel as base64 text, both into the rig's secure store and onto the
        // child's command line, so the two processes share one key. The generated key lives until
        // the end of this statement, long enough to be copied.
        const QString key = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(SealedAudioFile::generateKey().data()), 32).toBase64());
        rig.keys.values.insert(kKeyName, key);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--crash-child"), rig.root(), scenario, key});
        if (!child.waitForStarted(10000))
            return QString();
        // The child is this program started again: loading it alone can take
        // many seconds on a busy machine or in an instrumented build, so the
        // bound is on the whole wait for its line, which returns once it is there.
        QByteArray output;
        const QDeadlineTimer ready(120000);
        // A pipe may deliver the line in parts, so reading goes on until the newline has arrived.
        while (!output.contains('\n') && !ready.hasExpired() && child.waitForReadyRead(int(ready.remainingTime())))
            output += child.readAllStandardOutput();
        child.kill();
        child.waitForFinished(10000);
        // A killed process counts as a crash exit. A normal exit means the child ran past the hook
        // or gave up early, and the empty string returned then is what callers check for.
        if (child.exitStatus() != QProcess::CrashExit || !output.startsWith("READY "))
            return QString();
        // Cuts off the six characters of "READY " and leaves the path of the temporary file.
        return QString::fromLocal8Bit(output.mid(6).trimmed());
    }

private slots:
    void beginSessionKeepsAnExistingManifest()
    {
        StoreRig rig;
        const auto created = rig.begin(QStringLiteral("s-1"), 1000);
        QCOMPARE(created.startedAtMs, std::optional<qint64>(1000));
        QCOMPARE(created.pacienteId, std::optional<QString>(QStringLiteral("p-1")));
        // Every argument but the id differs from the first call, so one value taken from this call
        // would show up in the comparison below.
        const auto again = runSync(rig.store->beginSession(QStringLiteral("s-1"), QStringLiteral("other"), std::nullopt,
                                                           QStringLiteral("r"), true, true, true, at(5000)));
        QCOMPARE(again, created);
        QCOMPARE(rig.manifest(QStringLiteral("s-1")), std::optional<SessionAudioManifest>(created));
        QVERIFY(readFile(rig.file(QStringLiteral("s-1/manifest.json"))).startsWith("{\n  \"sesionId\": \"s-1\",\n"));
    }

    void hostileIdsNeverReachTheDisk_data()
    {
        QTest::addColumn<QString>("id");
        // These ids must be refused before they become part of a path: each either leads out of
        // its folder or holds something outside the accepted characters or length.
        QTest::newRow("empty") << QString();
        QTest::newRow("parent") << QStringLiteral("..");
        QTest::newRow("climbing") << QStringLiteral("../outside");
        QTest::newRow("nested") << QStringLiteral("a/b");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("drive") << QStringLiteral("C:");
        QTest::newRow("space") << QStringLiteral("a b");
        // Letters outside ASCII are refused too, so a check built on Unicode letters would be too
        // wide.
        QTest::newRow("accent") << QStringLiteral("sesión");
        QTest::newRow("encoded dots") << QStringLiteral("%2e%2e");
        // Catches a pattern that ends in $, which in many regular expression engines also matches
        // just before a final newline.
        QTest::newRow("newline") << QStringLiteral("abc\n");
        // The next test accepts 64 characters, so 65 is the first length refused.
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a'));
    }
    void hostileIdsNeverReachTheDisk()
    {
        QFETCH(QString, id);
        StoreRig rig;
        QVERIFY(runSync(rig.store->listSessions()).isEmpty());
        QVERIFY(throws<InvalidSessionIdError>(
            rig.store->beginSession(id, std::nullopt, std::nullopt, std::nullopt, false, false, false, at(0))));
        QVERIFY(throws<InvalidSessionIdError>(rig.store->appendPcm(id, QByteArray(640, 'a'))));
        QVERIFY(throws<InvalidSessionIdError>(rig.store->writeChunk(id, 0, 0, 1, true, wavOf(QByteArray(64, 'a')))));
        QVERIFY(throws<InvalidSessionIdError>(rig.store->markFinalized(id, 1, 1)));
        QVERIFY(throws<InvalidSessionIdError>(rig.store->deleteSession(id)));
        QVERIFY(throws<InvalidSessionIdError>(rig.store->deleteChunk(id, 0)));
        QVERIFY(throws<InvalidSessionIdError>(rig.store->chunkFile(id, 0)));
        QVERIFY(throws<InvalidSessionIdError>(rig.store->readRecording(id, 0, 10)));
        // readManifest answers none for a bad id, where the calls above throw.
        QVERIFY(!rig.manifest(id));
        // Looks in the folder above the root, hidden entries included, because an id such as
        // "../outside" would land beside the root and not in it.
        QCOMPARE(QDir(rig.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("session_uploads")});
        QVERIFY(QDir(rig.root()).isEmpty());
    }

    void longestAndGuidIdsAreAccepted()
    {
        StoreRig rig;
        // The limit itself, 64 characters and in upper case, and the form of a GUID with its
        // hyphens.
        for (const QString &id :
             {QString(64, QLatin1Char('Z')), QStringLiteral("3fa85f64-5717-4562-b3fc-2c963f66afa6")}) {
            rig.begin(id);
            QVERIFY(rig.manifest(id));
        }
    }

    void deleteRefusesWhatIsNotAFolderOfTheStore()
    {
#ifdef Q_OS_WIN
        QSKIP("symbolic links need privileges on Windows");
#endif
        StoreRig rig;
        rig.begin(QStringLiteral("s-1"));
        const QString outside = rig.dir.filePath(QStringLiteral("therapist-documents"));
        writeFile(outside + QStringLiteral("/notes.txt"), "keep me");
        // "linked" is a well-formed id, so the id check lets it pass. The refusal has to come from
        // looking at what the entry is, which is why a FileError is expected and not an
        // InvalidSessionIdError.
        QVERIFY(QFile::link(outside, rig.file(QStringLiteral("linked"))));
        bool refused = false;
        try {
            runSync(rig.store->deleteSession(QStringLiteral("linked")));
        } catch (const FileError &) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(readFile(outside + QStringLiteral("/notes.txt")), QByteArray("keep me"));
        // A linked folder is not listed either, even with a manifest inside.
        writeFile(outside + QStringLiteral("/manifest.json"), R"({"sesionId":"linked"})");
        const auto listed = runSync(rig.store->listSessions());
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().sesionId, QStringLiteral("s-1"));
        // A real session folder is still deleted after the refusal, with everything in it.
        runSync(rig.store->deleteSession(QStringLiteral("s-1")));
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("s-1"))));
    }

    void appendedAudioIsSealedAndFoldedIntoTheManifest()
    {
        StoreRig rig;
        const QString id = QStringLiteral("s-1");
        rig.begin(id);
        const QByteArray a = noise(640, 1), b = noise(640, 2);
        runSync(rig.store->appendPcm(id, a));
        runSync(rig.store->appendPcm(id, b));
        // An empty append succeeds and adds nothing: 640 + 640 + 0 gives the 1280 below.
        runSync(rig.store->appendPcm(id, QByteArray()));
        QCOMPARE(rig.manifest(id)->recordedBytes, qint64(0)); // folded at the next manifest write
        runSync(rig.store->markFinalized(id, 1, 0));
        const auto manifest = rig.manifest(id);
        QCOMPARE(manifest->recordedBytes, qint64(1280));
        QVERIFY(manifest->finalized);
        QCOMPARE(manifest->totalTramos, std::optional<int>(1));
        QCOMPARE(runSync(rig.store->recordingLength(id)), qint64(1280));
        QCOMPARE(runSync(rig.store->readRecording(id, 0, 1280)), a + b);
        // The two numbers are a start and an end, not a start and a length. 600 to 700 gives 100
        // bytes, 40 from the first append and 60 from the second, so the read crosses the seam
        // between them.
        QCOMPARE(runSync(rig.store->readRecording(id, 600, 700)), (a + b).mid(600, 100));
        const QByteArray onDisk = readFile(rig.file(QStringLiteral("s-1/recording.pcm")));
        // Searches the raw file for the first 32 bytes of each append; with noise a match by
        // chance is practically impossible.
        QVERIFY(!onDisk.contains(a.left(32)) && !onDisk.contains(b.left(32)));
        // One key for the installation, kept in secure storage.
        QCOMPARE(rig.keys.writes, 1);
        QVERIFY(rig.keys.values.contains(kKeyName));
    }

    void audioOfSessionsWithoutManifestIsDropped()
    {
        StoreRig rig;
        // Completes without an error: audio for a session with no manifest is dropped, not
        // reported.
        runSync(rig.store->appendPcm(QStringLiteral("nobody"), QByteArray(640, 'x')));
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("nobody"))));
        // An unreadable manifest counts as none.
        writeFile(rig.file(QStringLiteral("bad/manifest.json")), R"({"sesionId":"bad","pacienteId":7})");
        QVERIFY(!rig.manifest(QStringLiteral("bad")));
        runSync(rig.store->appendPcm(QStringLiteral("bad"), QByteArray(640, 'x')));
        // The folder exists because the test wrote the manifest itself, so the check is on the
        // recording file.
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("bad/recording.pcm"))));
        // Late audio of a deleted session neither fails nor brings the folder back.
        rig.begin(QStringLiteral("gone"));
        runSync(rig.store->appendPcm(QStringLiteral("gone"), QByteArray(640, 'x')));
        runSync(rig.store->deleteSession(QStringLiteral("gone")));
        runSync(rig.store->appendPcm(QStringLiteral("gone"), QByteArray(640, 'x')));
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("gone"))));
        // Deleting a session that is already gone is not an error.
        runSync(rig.store->deleteSession(QStringLiteral("gone")));
    }

    void tramosKeepOrderStateAndAreSealed()
    {
        StoreRig rig;
        const QString id = QStringLiteral("s-1");
        rig.begin(id);
        QMap<int, QByteArray> wavs;
        // The gap leaves room for tramo 3, which is written last of the new ones and must still be
        // listed between 1 and 5.
        for (int i : {0, 1, 5}) {
            wavs[i] = wavOf(noise(3200, quint32(10 + i)));
            // Each tramo starts 60000 ms after the one before and lasts 65000, so neighbours share
            // 5000 ms: tramo 0 covers 0 to 65000 and tramo 1 covers 60000 to 125000.
            runSync(rig.store->writeChunk(id, i, i * 60000, i * 60000 + 65000, true, wavs[i]));
        }
        // Set before tramo 1 is written a second time, to show that a rewrite keeps the state and
        // the attempts.
        runSync(rig.store->updateChunkState(id, 1, TramoQueueState::fallido, 2));
        wavs[3] = wavOf(noise(3200, 13));
        runSync(rig.store->writeChunk(id, 3, 175000, 245000, false, wavs[3], 600));
        const QByteArray again = wavOf(noise(6400, 99));
        // Replaces the audio, the times and tieneVoz of tramo 1. Its state stays fallido with 2
        // attempts, so writing a tramo again does not put it back to pendiente.
        runSync(rig.store->writeChunk(id, 1, 55000, 100000, false, again));

        const auto manifest = rig.manifest(id);
        QList<int> order;
        for (const auto &c : manifest->chunks)
            order << c.indice;
        QCOMPARE(order, (QList<int>{0, 1, 3, 5}));
        const SessionAudioChunk *one = manifest->chunk(1);
        QCOMPARE(one->state, TramoQueueState::fallido);
        QCOMPARE(one->attempts, 2);
        QCOMPARE(one->audioFinMs, qint64(100000));
        QCOMPARE(one->tieneVoz, false);
        QCOMPARE(manifest->chunk(3)->tramoSegundos, 600);
        // A tramo written for the first time starts as pendiente.
        QCOMPARE(manifest->chunk(3)->state, TramoQueueState::pendiente);

        QCOMPARE(runSync(rig.store->readChunk(id, 1)), again);
        QCOMPARE(runSync(rig.store->readChunk(id, 5)), wavs[5]);
        const QString path = runSync(rig.store->chunkFile(id, 5));
        QCOMPARE(path, rig.file(QStringLiteral("s-1/tramo-5.wav")));
        // A plain WAV file carries both marks in its header, so their absence shows that the
        // header is sealed too, despite the file's extension.
        QVERIFY(!readFile(path).contains("RIFF") && !readFile(path).contains("WAVE"));
        runSync(rig.store->deleteChunk(id, 5));
        QVERIFY(!QFileInfo::exists(path));
        // Deleting a tramo file that is already gone is not an error.
        runSync(rig.store->deleteChunk(id, 5));
        QVERIFY(rig.manifest(id)->chunk(5)); // the manifest is not touched
    }

    void tamperedTramoIsRefused()
    {
        StoreRig rig;
        const QString id = QStringLiteral("s-1");
        // No beginSession comes first: writeChunk makes a manifest when there is none, whereas
        // appendPcm drops its audio.
        runSync(rig.store->writeChunk(id, 0, 0, 65000, true, wavOf(noise(10000, 4))));
        QCOMPARE(rig.manifest(id)->chunks.size(), 1); // created with only its id and the tramo
        const QString path = rig.file(QStringLiteral("s-1/tramo-0.wav"));
        QByteArray bytes = readFile(path);
        // Flips one bit in the middle and keeps the length, so a check of the size would not
        // notice; readChunk has to throw instead of handing out altered audio.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x04);
        writeFile(path, bytes);
        QVERIFY(throws<SealedAudioError>(rig.store->readChunk(id, 0)));
    }

    void withoutAManifestNothingIsWritten()
    {
        StoreRig rig;
        // These three calls complete without an error and without creating a manifest; they change
        // one that exists and do nothing otherwise.
        runSync(rig.store->updateChunkState(QStringLiteral("s-1"), 0, TramoQueueState::enviado, 1));
        runSync(rig.store->markFinalized(QStringLiteral("s-1"), 2, 100));
        runSync(rig.store->markServerFinalized(QStringLiteral("s-1")));
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("s-1/manifest.json"))));
        rig.begin(QStringLiteral("s-2"));
        // Tramo 7 is not in the manifest, and updating its state must not add it.
        runSync(rig.store->updateChunkState(QStringLiteral("s-2"), 7, TramoQueueState::enviado, 1));
        QVERIFY(rig.manifest(QStringLiteral("s-2"))->chunks.isEmpty());
        runSync(rig.store->markServerFinalized(QStringLiteral("s-2")));
        QVERIFY(rig.manifest(QStringLiteral("s-2"))->serverFinalized);
    }

    void pendingSessions_data()
    {
        // Together the rows give the rule. A session the server has confirmed is not pending.
        // Otherwise a waiting tramo makes it pending, and so does being finalized with a total, or
        // being unfinished with at least 9600 bytes of audio.
        QTest::addColumn<bool>("finalized");
        QTest::addColumn<bool>("withTotal");
        QTest::addColumn<bool>("serverFinalized");
        QTest::addColumn<QStringList>("chunkStates");
        QTest::addColumn<int>("recordedBytes");
        QTest::addColumn<bool>("pending");
        QTest::newRow("finalized, all sent, no total")
            << true << false << false << QStringList{"enviado"} << 0 << false;
        // Differs from the row above just in the total: all is sent, but the server has not
        // confirmed, so the session is still pending.
        QTest::newRow("finalized with total, all sent") << true << true << false << QStringList{"enviado"} << 0 << true;
        QTest::newRow("a tramo still waiting")
            << false << false << false << QStringList{"enviado", "pendiente"} << 0 << true;
        QTest::newRow("unfinished, no tramo, no audio") << false << false << false << QStringList{} << 0 << false;
        // 9600 bytes for 300 ms means 32 bytes a millisecond. The limit counts as enough: 9600 is
        // pending, and the 9599 further down is not.
        QTest::newRow("unfinished, all sent, 300 ms of audio left")
            << false << false << false << QStringList{"enviado"} << 9600 << true;
        QTest::newRow("unfinished, no tramo yet, 300 ms of audio")
            << false << false << false << QStringList{} << 9600 << true;
        QTest::newRow("unfinished, all sent, under 300 ms")
            << false << false << false << QStringList{"enviado"} << 9599 << false;
        // Audio left over matters just for an unfinished session; here 20000 bytes do not make it
        // pending.
        QTest::newRow("finalized without total, audio left")
            << true << false << false << QStringList{} << 20000 << false;
        // The server's confirmation outranks the rest, here a failed tramo and 20000 bytes of
        // audio.
        QTest::newRow("confirmed by the server") << true << true << true << QStringList{"fallido"} << 20000 << false;
    }
    void pendingSessions()
    {
        QFETCH(bool, finalized);
        QFETCH(bool, withTotal);
        QFETCH(bool, serverFinalized);
        QFETCH(QStringList, chunkStates);
        QFETCH(int, recordedBytes);
        QFETCH(bool, pending);
        StoreRig rig;
        const QString id = QStringLiteral("s-1");
        rig.begin(id);
        for (int i = 0; i < chunkStates.size(); ++i) {
            runSync(rig.store->writeChunk(id, i, 0, 1, true, wavOf(QByteArray(64, 'a'))));
            // writeChunk leaves the tramo as pendiente, so the state the row asks for takes this
            // second call.
            runSync(rig.store->updateChunkState(id, i, tramoQueueStateFromName(chunkStates[i]), 1));
        }
        // In the unfinished rows no manifest write follows, so the manifest still says 0 recorded
        // bytes. pendingSessions has to take the recording itself into account to find this audio.
        if (recordedBytes > 0)
            runSync(rig.store->appendPcm(id, noise(recordedBytes, 3)));
        if (finalized) {
            if (withTotal) {
                runSync(rig.store->markFinalized(id, chunkStates.size(), 60));
            } else {
                // markFinalized is always given a total, so the case without one is made by
                // editing the manifest on disk. The store has to read the file again to see the
                // change, otherwise the session would still look unfinished.
                auto m = *rig.manifest(id);
                m.finalized = true;
                writeFile(rig.file(QStringLiteral("s-1/manifest.json")), m.toJson());
            }
        }
        if (serverFinalized)
            runSync(rig.store->markServerFinalized(id));
        QCOMPARE(runSync(rig.store->pendingSessions()).size(), pending ? 1 : 0);
        // Listing ignores all of this: the session is there whether it is pending or not.
        QCOMPARE(runSync(rig.store->listSessions()).size(), 1);
    }

    void listingSkipsStrangersAndSortsNewestFirst()
    {
        StoreRig rig;
        // Begun in the order old, new, mid, so a listing in order of creation would not pass for a
        // sorted one.
        rig.begin(QStringLiteral("old"), 1000);
        rig.begin(QStringLiteral("new"), 3000);
        rig.begin(QStringLiteral("mid"), 2000);
        // Readable but without a start time, so it is listed, after the dated ones.
        writeFile(rig.file(QStringLiteral("undated/manifest.json")), R"({"sesionId":"undated"})");
        writeFile(rig.file(QStringLiteral("stray.txt")), "not a session");
        writeFile(rig.file(QStringLiteral("broken/manifest.json")), "{");
        writeFile(rig.file(QStringLiteral("empty/readme")), "x");
        // The manifest is readable, but its sesionId is not the folder's name. It is skipped;
        // otherwise "old" would be listed twice.
        writeFile(rig.file(QStringLiteral("wrong-name/manifest.json")), R"({"sesionId":"old"})");
        // A temporary file left beside a good manifest must not hide the session.
        writeFile(rig.file(QStringLiteral("old/manifest.json.123.tmp")), "{ half");
        QStringList ids;
        for (const auto &m : runSync(rig.store->listSessions()))
            ids << m.sesionId;
        QCOMPARE(ids, (QStringList{"new", "mid", "old", "undated"}));
    }

    void operationsOfOneSessionRunInCallOrder()
    {
        StoreRig rig;
        const QString id = QStringLiteral("s-1");
        rig.begin(id);
        // The first append waits for the key; everything after it waits its turn.
        rig.keys.holdReads = true;
        auto append = testing_support::start(rig.store->appendPcm(id, noise(640, 1)));
        auto finalize = testing_support::start(rig.store->markFinalized(id, 1, 0));
        // Another session, without a manifest, so it finishes at once. That shows that the waiting
        // is per session and not for the whole store.
        auto other = testing_support::start(rig.store->markFinalized(QStringLiteral("s-2"), 1, 0));
        QVERIFY(testing_support::spinUntil([&] { return other->done; }));
        // Gives the two held operations one more chance to move before they are checked to be
        // still waiting.
        QCoreApplication::processEvents();
        QVERIFY(!append->done);
        QVERIFY(!finalize->done);
        // The manifest can be read while the append is held; if reading had to wait its turn,
        // runSync would not return here.
        QVERIFY(!rig.manifest(id)->finalized);
        rig.keys.releaseReads();
        QVERIFY(testing_support::spinUntil([&] { return finalize->done; }));
        QVERIFY(append->done && !append->error && !finalize->error);
        // 640 proves the order: had the finalizing run first, it would have written 0.
        QCOMPARE(rig.manifest(id)->recordedBytes, qint64(640));
    }

    void aFailedOperationDoesNotBlockTheNext()
    {
        StoreRig rig;
        const QString id = QStringLiteral("s-1");
        rig.begin(id);
        // A folder where the recording file belongs makes the append fail when it opens the file.
        QVERIFY(QDir().mkpath(rig.file(QStringLiteral("s-1/recording.pcm"))));
        // Both are started before either is waited for, so the finalizing is queued behind an
        // operation that is going to fail.
        auto append = testing_support::start(rig.store->appendPcm(id, noise(640, 1)));
        auto finalize = testing_support::start(rig.store->markFinalized(id, 1, 0));
        QVERIFY(testing_support::spinUntil([&] { return append->done && finalize->done; }));
        QVERIFY(append->error);
        QVERIFY(!finalize->error);
        QVERIFY(rig.manifest(id)->finalized);
    }

    void theKeyOutlivesTheProcess()
    {
        StoreRig rig;
        const QString id = QStringLiteral("s-1");
        rig.begin(id);
        const QByteArray audio = noise(50000, 8);
        runSync(rig.store->appendPcm(id, audio));
        rig.reopen();
        QCOMPARE(runSync(rig.store->readRecording(id, 0, audio.size())), audio);
        // Still one write: the second store read the saved key instead of making a new one.
        QCOMPARE(rig.keys.writes, 1);

        // Secure storage that cannot be read is never overwritten; this run's
        // audio is sealed with a key of its own and the old audio stays closed.
        const QString storedKey = rig.keys.values.value(kKeyName);
        rig.keys.failReads = true;
        rig.reopen();
        QVERIFY(throws<SealedAudioError>(rig.store->readRecording(id, 0, 10)));
        // Nor is old audio extended under the wrong key.
        QVERIFY(throws<SealedAudioError>(rig.store->appendPcm(id, noise(10, 1))));
        rig.begin(QStringLiteral("s-2"));
        runSync(rig.store->appendPcm(QStringLiteral("s-2"), noise(10, 1)));
        QCOMPARE(runSync(rig.store->readRecording(QStringLiteral("s-2"), 0, 10)), noise(10, 1));
        // The run without access made a key for itself but left the stored one alone, which is why
        // the old audio opens again below.
        QCOMPARE(rig.keys.values.value(kKeyName), storedKey);
        rig.keys.failReads = false;
        rig.reopen();
        QCOMPARE(runSync(rig.store->readRecording(id, 0, audio.size())), audio);
    }

    // A keyring that cannot give the key at the start (locked, its prompt
    // unanswered, so it answers "no key" as an empty one does; or failing)
    // never costs the audio sealed with the stored key: the key is not
    // replaced, that audio waits, and it opens at the next start that reads
    // the key. A fresh key is made only when nothing sealed with a key the
    // keyring may hold is on the disk.
    void aKeyringThatCannotGiveTheKeyNeverCostsTheAudio_data()
    {
        QTest::addColumn<QString>("onTheDisk");  // what is sealed when the keyring fails
        QTest::addColumn<QString>("keyring");    // what it does at that start
        QTest::addColumn<bool>("waits");         // the stored key is out of reach, kept
        QTest::newRow("audio of the stored key, keyring answers no key") << "stored" << "no key" << true;
        QTest::newRow("audio of the stored key, keyring fails") << "stored" << "fails" << true;
        // Stands for sealed audio with no note of its key beside it; the store must then assume
        // that the keyring may hold that key.
        QTest::newRow("audio of an older version, keyring answers no key") << "unnoted" << "no key" << true;
        QTest::newRow("nothing sealed, keyring answers no key") << "nothing" << "no key" << false;
        QTest::newRow("only audio of a run without keyring, no key") << "run only" << "no key" << false;
    }
    void aKeyringThatCannotGiveTheKeyNeverCostsTheAudio()
    {
        QFETCH(QString, onTheDisk);
        QFETCH(QString, keyring);
        QFETCH(bool, waits);
        using Standing = SessionAudioKeyring::Standing;
        StoreRig rig;
        const QString id = QStringLiteral("s-1");
        const QByteArray audio = noise(50000, 8);
        // The rig has already built its store at this point, so the setting takes effect only
        // because the store asks the keyring when it first needs the key, not when it is built.
        if (onTheDisk == QLatin1String("run only"))
            rig.keys.isReachable = false;
        if (onTheDisk != QLatin1String("nothing")) {
            rig.begin(id);
            runSync(rig.store->appendPcm(id, audio));
            runSync(rig.store->writeChunk(id, 0, 0, 500, true, wavOf(noise(16000, 4))));
        }
        // Removes the note while the sealed audio stays. Without the note the store must still not
        // take "no key" for a first run.
        if (onTheDisk == QLatin1String("unnoted"))
            QVERIFY(QFile::remove(rig.file(QStringLiteral("audio_key.fingerprint"))));
        if (onTheDisk == QLatin1String("run only")) {
            // The keyring answers again, with no key: it never held one.
            rig.keys.isReachable = true;
            rig.keys.values.clear();
        }
        // Taken before the failing start, to show afterwards that the stored key was neither
        // changed nor written again.
        const QMap<QString, QString> before = rig.keys.values;
        const int writesBefore = rig.keys.writes;

        // Two kinds of failure: an answer that there is no key, which looks just like an empty
        // keyring, and a read that ends in an error.
        rig.keys.answersNoKey = keyring == QLatin1String("no key");
        rig.keys.failReads = keyring == QLatin1String("fails");
        // Held, so that every caller of this start asks at once.
        rig.keys.holdReads = true;
        rig.reopen();
        const int readsBefore = rig.keys.reads;
        auto standing = testing_support::start(rig.store->keyStanding());
        auto runOnly = testing_support::start(rig.store->keyKeptForThisRunOnly());
        auto second = testing_support::start(rig.store->keyStanding());
        // Finishes while the key is still held back, so beginning a session does not need the key.
        rig.begin(QStringLiteral("s-2"));
        // Waits until the keyring has really been asked, so that the release answers a read the
        // three callers are waiting on.
        QVERIFY(testing_support::spinUntil([&] { return rig.keys.reads > readsBefore; }, 5000));
        rig.keys.releaseReads();
        QVERIFY(testing_support::spinUntil([&] { return standing->done && runOnly->done && second->done; }, 5000));
        // The keyring is asked once for the whole start.
        QCOMPARE(rig.keys.reads, readsBefore + 1);
        QCOMPARE(*standing->value, waits ? Standing::outOfReach : Standing::saved);
        QCOMPARE(*runOnly->value, waits);
        // Audio sealed in a run without keyring is not waited for, because its key was never
        // stored and no later start can bring it back.
        QCOMPARE(runSync(rig.store->waitsForStoredKey(id)), waits && onTheDisk != QLatin1String("nothing"));
        if (waits) {
            // The stored key is neither replaced nor written again.
            QCOMPARE(rig.keys.values, before);
            QCOMPARE(rig.keys.writes, writesBefore);
            QVERIFY(throws<SealedAudioError>(rig.store->readRecording(id, 0, 10)));
            // This run's own audio is sealed, with a key of its own, and never waits.
            runSync(rig.store->appendPcm(QStringLiteral("s-2"), noise(10, 1)));
            QVERIFY(!runSync(rig.store->waitsForStoredKey(QStringLiteral("s-2"))));
        } else {
            // A first run: a key is made and saved.
            QCOMPARE(rig.keys.writes, writesBefore + 1);
            QVERIFY(rig.keys.values.contains(kKeyName));
            QVERIFY(rig.keys.values.value(kKeyName) != before.value(kKeyName));
        }

        // The next start reads the key: the audio opens, whole.
        rig.keys.answersNoKey = false;
        rig.keys.failReads = false;
        rig.reopen();
        QCOMPARE(runSync(rig.store->keyStanding()), Standing::saved);
        QVERIFY(!runSync(rig.store->waitsForStoredKey(id)));
        // The audio of the "run only" row is left out: its key ended with its run. In the
        // "nothing" row there is no audio to read.
        if (onTheDisk == QLatin1String("stored") || onTheDisk == QLatin1String("unnoted"))
            QCOMPARE(runSync(rig.store->readRecording(id, 0, audio.size())), audio);
    }

    // Whether a run's key survives it, and whether a folder opens with this
    // run's key, for each way secure storage can fail.
    void aKeyForThisRunOnlyIsToldAndItsFoldersAreKnownAfterwards_data()
    {
        QTest::addColumn<QString>("storage");
        QTest::addColumn<bool>("forThisRunOnly");
        QTest::newRow("keyring works") << "ok" << false;
        // For each way of failing, the key made in this run works until the program stops and is
        // then lost.
        QTest::newRow("no keyring at all") << "none" << true;
        QTest::newRow("keyring unreadable") << "unreadable" << true;
        QTest::newRow("keyring refuses the new key") << "unwritable" << true;
    }
    void aKeyForThisRunOnlyIsToldAndItsFoldersAreKnownAfterwards()
    {
        QFETCH(QString, storage);
        QFETCH(bool, forThisRunOnly);
        StoreRig rig;
        rig.keys.failReads = storage == QLatin1String("unreadable");
        rig.keys.failWrites = storage == QLatin1String("unwritable");
        // The rig's own options always give a keyring, so the case of none needs a store built
        // here, over the same folder.
        if (storage == QLatin1String("none")) {
            SessionAudioStore::Options options;
            options.rootPath = rig.root();
            options.secureStore = [] { return static_cast<SecureStore *>(nullptr); };
            options.clock = &rig.clock;
            rig.store = std::make_unique<SessionAudioStore>(options);
        }
        QCOMPARE(runSync(rig.store->keyKeptForThisRunOnly()), forThisRunOnly);
        const QString id = QStringLiteral("s-1");
        rig.begin(id);
        runSync(rig.store->appendPcm(id, noise(20000, 3)));
        runSync(rig.store->writeChunk(id, 0, 0, 500, true, wavOf(noise(16000, 4))));
        // Holds in each row: whatever became of the saving, the run that sealed the folder can
        // open it.
        QVERIFY(runSync(rig.store->opensWithThisKey(id)));
        // The program stops and starts again with a working keyring.
        rig.keys.failReads = false;
        rig.keys.failWrites = false;
        rig.reopen();
        QCOMPARE(runSync(rig.store->keyKeptForThisRunOnly()), false);
        // After the restart the keyring works, but a key that never reached it is gone. The folder
        // then belongs to another key, and the store can tell so without throwing.
        QCOMPARE(runSync(rig.store->opensWithThisKey(id)), !forThisRunOnly);
        // A folder without audio yet carries no other key.
        rig.begin(QStringLiteral("s-2"));
        QVERIFY(runSync(rig.store->opensWithThisKey(QStringLiteral("s-2"))));
    }

    // The folders name the patient and hold the session's audio: on POSIX
    // they are the owner's alone, and so is every file in them.
    void foldersAndFilesAreTheOwnersAlone()
    {
#ifndef Q_OS_UNIX
        QSKIP("Permission bits are a POSIX matter");
#else
        StoreRig rig;
        const QString id = QStringLiteral("s-1");
        rig.begin(id);
        runSync(rig.store->appendPcm(id, noise(20000, 3)));
        runSync(rig.store->writeChunk(id, 0, 0, 500, true, wavOf(noise(16000, 4))));
        // By now the manifest has been replaced several times, so the check below covers a file
        // that came from a replace and not just the first one written.
        runSync(rig.store->markFinalized(id, 1, 1));
        constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
            QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        constexpr QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
            QFileDevice::ExeOwner;
        struct Expected {
            QString path;
            QFileDevice::Permissions ownerBits;
        };
        // Folders need the execute bit to be entered; files must not have it.
        const QList<Expected> expected{
            {rig.root(), owner},
            {rig.file(id), owner},
            {rig.file(id + QStringLiteral("/manifest.json")), QFileDevice::ReadOwner | QFileDevice::WriteOwner},
            {rig.file(id + QStringLiteral("/recording.pcm")), QFileDevice::ReadOwner | QFileDevice::WriteOwner},
            {rig.file(id + QStringLiteral("/tramo-0.wav")), QFileDevice::ReadOwner | QFileDevice::WriteOwner},
        };
        for (const Expected &e : expected) {
            // Qt can also report bits for the current user. The two masks leave those out and
            // compare just the owner, group and other bits.
            const QFileDevice::Permissions bits = QFileInfo(e.path).permissions();
            QVERIFY2(!(bits & others), qPrintable(e.path));
            QCOMPARE(bits & owner, e.ownerBits);
        }
        // A folder an older version left open is closed, files and all, the
        // next time the store lists its sessions.
        const QString old = QStringLiteral("s-old");
        rig.begin(old);
        runSync(rig.store->writeChunk(old, 0, 0, 500, true, wavOf(noise(16000, 5))));
        // Read and enter for everybody, the usual mode of a folder made without any restriction.
        const QFileDevice::Permissions open = owner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(rig.file(old), open));
        // The files are opened up as well, because closing the folder alone is not enough for the
        // check below.
        for (const QString &name : {QStringLiteral("manifest.json"), QStringLiteral("tramo-0.wav")})
            QVERIFY(QFile::setPermissions(rig.file(old + QLatin1Char('/') + name),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther));
        rig.reopen();
        // The listing is what closes the folder, so it has to come before the permissions are
        // read. The count of 2 shows that a folder found open is still listed.
        QCOMPARE(runSync(rig.store->listSessions()).size(), 2);
        for (const QString &path : {rig.file(old), rig.file(old + QStringLiteral("/manifest.json")),
                                    rig.file(old + QStringLiteral("/tramo-0.wav"))})
            QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
#endif
    }

    void crashBeforeTheManifestReplaceKeepsTheOldManifest()
    {
        StoreRig rig;
        // The child stops at the third manifest write, the one that would have marked the session
        // finalized.
        const QString temporary = crashChild(rig, QStringLiteral("finalize"));
        QVERIFY2(!temporary.isEmpty(), "the child did not stop before the replace");
        const QString id = QStringLiteral("s-finalize");

        // The complete new manifest was written aside; the old one is in place.
        QVERIFY(QFileInfo::exists(temporary));
        QVERIFY(SessionAudioManifest::fromJson(readFile(temporary))->finalized);
        rig.reopen();
        const auto manifest = rig.manifest(id);
        QVERIFY(manifest);
        QVERIFY(!manifest->finalized);
        // The last manifest in place came from writeChunk, which had counted the first 32000
        // bytes. The 16000 appended later are in the recording but not in this number.
        QCOMPARE(manifest->recordedBytes, qint64(32000));
        QCOMPARE(manifest->chunks.size(), 1);

        // Nothing recorded before the crash is lost, and it opens with the key.
        const QByteArray expected = noise(32000, 1) + noise(16000, 2);
        // The length comes from the recording itself, 32000 + 16000, and not from the 32000 in the
        // manifest.
        QCOMPARE(runSync(rig.store->recordingLength(id)), qint64(48000));
        QCOMPARE(runSync(rig.store->readRecording(id, 0, 48000)), expected);
        QCOMPARE(runSync(rig.store->readChunk(id, 0)), wavOf(noise(32000, 1)));
        // Its tramo is still pendiente, so the session is found again for recovery.
        QCOMPARE(runSync(rig.store->pendingSessions()).size(), 1);

        // The store goes on writing after the restart.
        runSync(rig.store->markFinalized(id, 1, 1));
        QVERIFY(rig.manifest(id)->finalized);
    }

    void crashBetweenTramoAndManifestLeavesARecoverableSession()
    {
        StoreRig rig;
        // The child stops at the second manifest write, when the tramo file is already in place
        // but not yet listed.
        const QString temporary = crashChild(rig, QStringLiteral("chunk"));
        QVERIFY2(!temporary.isEmpty(), "the child did not stop before the replace");
        const QString id = QStringLiteral("s-chunk");
        rig.reopen();
        const auto manifest = rig.manifest(id);
        QVERIFY(manifest);
        QVERIFY(manifest->chunks.isEmpty());
        QVERIFY(!manifest->finalized);
        // No tramo in the manifest, but a minute's audio on disk: still pending,
        // so recovery cuts and finishes it.
        const auto pending = runSync(rig.store->pendingSessions());
        // The 32000 appended bytes are above the 9600 from which an unfinished session without a
        // tramo counts as pending.
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().sesionId, id);
        QCOMPARE(runSync(rig.store->readRecording(id, 0, 32000)), noise(32000, 1));
        // readChunk finds the tramo by session and number, even though the manifest has no entry
        // for it.
        QCOMPARE(runSync(rig.store->readChunk(id, 0)), wavOf(noise(32000, 1)));
    }
};

int main(int argc, char **argv)
{
    // Program name, flag, root, scenario and key make five arguments. This must be decided before
    // qExec, which would read the child's arguments as options and test names of its own.
    if (argc == 5 && qstrcmp(argv[1], "--crash-child") == 0) {
        QCoreApplication app(argc, argv);
        return runCrashChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]));
    }
    // Has to exist before the tests run: the tasks need its event loop, and crashChild asks it for
    // the path of this executable.
    QCoreApplication app(argc, argv);
    TestSessionAudioStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_session_audio_store.moc"
