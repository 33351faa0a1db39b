/*
 * Runs the upload queue against a local development server, with the session store on disk and a
 * clock the tests move by hand. A typical test starts a session, sets the server's faults, binds
 * the session, enqueues its tramos and lets virtual time run until a condition holds. It then
 * compares three views of the outcome: the requests the server logged, the folder left on disk and
 * the summaries the queue gives. Recovery tests first build a folder as an interrupted run would
 * leave it, reopen the rig and let the queue rebuild its work from disk. Faults have to be set
 * before the sends they are meant for, and a session has to be bound before its tramos are
 * enqueued.
 */
#include "services/recording/tramo_upload_queue_service.h"

#include "audio/tramo_plan.h"
#include "dev_reply.h"
#include "platform/durable_file.h"
#include "support/moved_wall_clock.h"
#include "support/upload_rig.h"

#include <QFile>

#include <algorithm>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using models::PendingUploadStatus;
using testing_support::MovedWallClock;
using testing_support::UploadRig;
using testing_support::runSync;

namespace {

// Turns arrival times into offsets from an origin, so a test can state a whole retry schedule as
// plain numbers such as {0, 800, 2400}, whatever time the clock started at.
QList<qint64> timesOf(const QList<DevRequest> &requests, qint64 origin)
{
    QList<qint64> times;
    for (const DevRequest &request : requests)
        times.append(request.receivedAtMs - origin);
    return times;
}

// Searches the items of the session now bound. A tramo not listed gives nullopt, which equals no
// state, so a wait on a given state simply goes on until the tramo appears.
std::optional<TramoQueueState> stateOf(const TramoUploadQueueService &queue, int indice)
{
    for (const TramoUpload &tramo : queue.items())
        if (tramo.indice == indice)
            return tramo.state;
    return std::nullopt;
}

} // namespace

// Each test body builds its own UploadRig, so tests share no server, store or queue. The exception
// is the write fault hook of DurableFile, which is global and has to be reset by the test that
// sets it.
class TestTramoUploadQueueService : public QObject
{
    Q_OBJECT

private slots:
    // ---- Sending and retry ----------------------------------------------------------------

    void oneAnswerDecidesTheTramo_data()
    {
        // Here script picks the server's behaviour, putTimes holds the expected arrival of each
        // PUT in milliseconds after enqueuing, and finishes is how many finish calls must follow
        // once the session is finalized.
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("drain");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<int>("finalState");
        QTest::addColumn<QList<qint64>>("putTimes");
        QTest::addColumn<int>("finishes");

        // The states travel through the table as int and are cast back to TramoQueueState in the
        // test body.
        const int enviado = int(TramoQueueState::enviado);
        const int fallido = int(TramoQueueState::fallido);
        // This row and the next differ only in the voice flag passed to writeTramo: a silent tramo
        // settles with a single send and lets the session finish just as a spoken one does.
        QTest::newRow("200 transcribed") << "" << false << true << enviado << QList<qint64>{0} << 1;
        QTest::newRow("200 silence") << "" << false << false << enviado << QList<qint64>{0} << 1;
        // A 409 counts as delivered when the answer carries the transcribed tramo. The next row
        // checks the same with the record under the capitalised key.
        QTest::newRow("409 already transcribed") << "held" << false << true << enviado << QList<qint64>{0} << 1;
        QTest::newRow("409 under Tramo, transcribed")
            << "held-capital" << false << true << enviado << QList<qint64>{0} << 1;
        // A 409 whose body is an empty object proves nothing about the audio, so the tramo fails.
        // It fails at once: one send at 0, no retries and no finish.
        QTest::newRow("409 without a record") << "409" << false << true << fallido << QList<qint64>{0} << 0;
        // The wait doubles after each failed send: 800, 1600, 3200 and 6400 ms put the five sends
        // at 0, 800, 2400, 5600 and 12000. After the fifth the tramo is left as fallido.
        QTest::newRow("200 still processing, five sends")
            << "processing" << false << true << fallido << QList<qint64>{0, 800, 2400, 5600, 12000} << 0;
        // The drain waits for the send under way (it fails: not transcribed in a
        // drain), then sends every unsettled tramo once more.
        QTest::newRow("200 still processing in a drain") << "processing" << true << true << fallido
                                                           << QList<qint64>{0, 50} << 0;
        // A failed transcription follows the same schedule as one still processing, although the
        // HTTP status is 200 in both cases.
        QTest::newRow("200 transcription failed") << "failed" << false << true << fallido
                                                   << QList<qint64>{0, 800, 2400, 5600, 12000} << 0;
        // The two errors use up the sends at 0 and 800; the third, 1600 ms later at 2400, is
        // accepted and the session can finish.
        QTest::newRow("500 twice, full waits") << "500" << false << true << enviado << QList<qint64>{0, 800, 2400} << 1;
        // A drain does not shorten the waits after a server error: the times are the same as in
        // the row above.
        QTest::newRow("500 twice in a drain") << "500" << true << true << enviado << QList<qint64>{0, 800, 2400} << 1;
        // All three requests arrive at the same virtual instant, so no part of the 800 ms wait is
        // spent once the probe finds the server answering.
        QTest::newRow("dropped twice, the probe ends the wait")
            << "drop" << false << true << enviado << QList<qint64>{0, 0, 0} << 1;
    }

    void oneAnswerDecidesTheTramo()
    {
        QFETCH(QString, script);
        QFETCH(bool, drain);
        QFETCH(bool, voice);
        QFETCH(int, finalState);
        QFETCH(QList<qint64>, putTimes);
        QFETCH(int, finishes);

        UploadRig rig;
        const QString id = rig.newSesion();
        const QByteArray path = rig.tramoPath(id, 0).toUtf8();
        rig.begin(id);
        TramoUpload upload = rig.writeTramo(id, 0, 1.0, voice);
        if (script == QLatin1String("held") || script == QLatin1String("held-capital")) {
            // The server already holds the tramo (an upload whose answer was lost).
            rig.server.sessions().conflictUnderCapitalKey = script == QLatin1String("held-capital");
            // This upload goes straight through the API client and not through the queue, so the
            // queue's own send of tramo 0 is the one that meets the conflict.
            const QByteArray wav = testing_support::wavOf(testing_support::pcmOf(1.0));
            runSync(rig.sesiones->subirTramo(wav, id, 0, 0, 1000, true, 60));
            // Without this the preparatory upload would stay in the log and putsOf would report
            // two sends for a row that expects one.
            rig.server.clearRequests();
        } else if (script == QLatin1String("409")) {
            rig.server.faults().answerNext(path, DevReply::json(409, nlohmann::ordered_json::object()));
        } else if (script == QLatin1String("processing")) {
            rig.server.sessions().answerTramosWith(1, 5);
        } else if (script == QLatin1String("failed")) {
            rig.server.sessions().answerTramosWith(4, 5);
        } else if (script == QLatin1String("500")) {
            rig.server.faults().answerNext(path, DevReply::error(500, QStringLiteral("Error interno.")), 2);
        } else if (script == QLatin1String("drop")) {
            rig.server.faults().drop(path, 2);
        }
        // Taken after the preparation, so the expected times count from the moment of enqueuing
        // and leave out whatever time the setup used.
        const qint64 origin = rig.clock.nowUtcMs();

        // The order matters: a tramo enqueued before bind is ignored.
        rig.queue->bind(id, QStringLiteral("p-ana"), QStringLiteral("Ana María López"));
        rig.queue->enqueue(upload);
        // The drain is awaited to its end here, so in these rows the tramo may already be settled
        // when the wait below begins.
        if (drain) {
            QVERIFY(rig.finish(rig.queue->drainUntilSuccess()));
        }
        // The limit is in virtual milliseconds and leaves room for the longest schedule in the
        // table, whose last send is at 12000.
        QVERIFY(rig.drive([&] { return stateOf(*rig.queue, 0) == TramoQueueState(finalState); }, 30'000));
        // Finalizing comes after the tramo has settled, so this call decides the outcome: a
        // delivered tramo lets the finish go out, a failed one with audio holds it back. The
        // arguments after the id are the number of tramos and the recorded seconds.
        QVERIFY(rig.finish(rig.queue->markSessionFinalized(id, 1, 1)));
        // The finish call, the watch and the deletion of the folder come one after another, so all
        // three are awaited. When no finish is expected the condition holds at once. The result is
        // not checked because the comparisons below show which part is missing.
        rig.drive([&] {
            return rig.finishesOf(id).size() >= finishes && rig.watched.size() >= finishes &&
                (finishes == 0 || !rig.folderExists(id));
        }, 2'000);

        QCOMPARE(timesOf(rig.putsOf(id, 0), origin), putTimes);
        QCOMPARE(rig.finishesOf(id).size(), finishes);
        // This holds for the dropped connections too: the accepted third request has cleared the
        // offline mark by now.
        QCOMPARE(rig.queue->isOffline(), false);
        if (finishes) {
            QCOMPARE(rig.watched, QStringList{id});
            QVERIFY(!rig.folderExists(id));
            QVERIFY(rig.queue->pendingSessions().isEmpty());
        } else {
            // Audio the server did not take stays on disk, and the session shows its error.
            const auto manifest = runSync(rig.store->readManifest(id));
            QVERIFY(manifest);
            QCOMPARE(manifest->chunks.value(0).state, TramoQueueState::fallido);
            // The manifest on disk must agree with the server's log: 5 attempts for the full
            // schedule, 2 for the drain and 1 for the bare 409.
            QCOMPARE(manifest->chunks.value(0).attempts, putTimes.size());
            QCOMPARE(rig.queue->pendingForSesion(id)->status, PendingUploadStatus::error);
        }
        // Whether the upload succeeded or gave up, the queue may not go on holding the wake lock
        // once it has nothing left to send.
        QCOMPARE(rig.wakeLock.holders(), 0);
    }

    void aConnectionErrorSetsOfflineUntilTheServerAnswers()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        const TramoUpload upload = rig.writeTramo(id, 0);
        // Two drops: the network layer sends a request once more by itself
        // when a kept-alive connection closes under it.
        rig.server.faults().drop(rig.tramoPath(id, 0).toUtf8(), 2);
        QSignalSpy changes(rig.queue.get(), &TramoUploadQueueService::changed);
        // The offline mark is set and cleared again within one wait, so looking at it afterwards
        // would miss it. It is sampled at each change signal instead.
        bool sawOffline = false;
        connect(rig.queue.get(), &TramoUploadQueueService::changed, this,
                [&] { sawOffline = sawOffline || rig.queue->isOffline(); });
        rig.queue->bind(id);
        rig.queue->enqueue(upload);
        QVERIFY(rig.drive([&] { return stateOf(*rig.queue, 0) == TramoQueueState::enviado; }));
        QVERIFY(sawOffline);
        QVERIFY(!rig.queue->isOffline());
        // Passing from queued through offline to delivered has to be announced in several steps,
        // since a view that listens to this signal learns of the states in between from nothing
        // else here.
        QVERIFY(changes.size() > 3);
    }

    void aNormalSessionSendsOneAtATimeAParallelOneTwo_data()
    {
        QTest::addColumn<bool>("parallel");
        QTest::addColumn<int>("inFlight");
        QTest::newRow("normal") << false << 1;
        QTest::newRow("parallel") << true << 2;
    }
    void aNormalSessionSendsOneAtATimeAParallelOneTwo()
    {
        QFETCH(bool, parallel);
        QFETCH(int, inFlight);
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        QList<TramoUpload> uploads;
        for (int i = 0; i < 3; ++i)
            uploads.append(rig.writeTramo(id, i));
        // Every upload of the session is received and left unanswered.
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(id).toUtf8(), 100);
        // The last argument makes the session a parallel one, which is what raises the number of
        // simultaneous sends from one to two.
        rig.queue->bind(id, std::nullopt, std::nullopt, parallel);
        for (const TramoUpload &upload : uploads)
            rig.queue->enqueue(upload);
        QVERIFY(rig.drive([&] { return rig.server.heldCount() == inFlight; }, 1000));
        // A condition that is never true makes drive run its full time. Here it gives a surplus
        // send 500 ms to show itself, so the next check proves a ceiling and not just a moment
        // when the count was right. Other tests use the same idiom to show that nothing more
        // happens.
        rig.drive([] { return false; }, 500);
        QCOMPARE(rig.server.heldCount(), inFlight);
        // Slots are filled in index order: tramo 0 goes first, tramo 1 joins it only in a parallel
        // session, and tramo 2 waits in both cases.
        QCOMPARE(rig.putsOf(id, 0).size(), 1);
        QCOMPARE(rig.putsOf(id, 1).size(), parallel ? 1 : 0);
        QCOMPARE(rig.putsOf(id, 2).size(), 0);
        QCOMPARE(rig.queue->isUploading(), true);
        QCOMPARE(rig.wakeLock.holders(), 1);
        // Let them through: tramo 2 follows in its turn.
        rig.server.faults().clear();
        // The faults are cleared before the held connections are closed. In the other order the
        // repeated sends could be caught by the hold again.
        rig.server.dropHeld();
        QVERIFY(rig.drive([&] { return rig.queue->missingCount() == 0; }, 30'000));
        // Tramo 2 was still waiting when the connections closed, so it has no failed send to
        // repeat and arrives exactly once.
        QCOMPARE(rig.putsOf(id, 2).size(), 1);
        QVERIFY(rig.queue->isDrained());
    }

    void theFinishWaitsForAFailedTramoWithAudio()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        rig.queue->bind(id);
        rig.queue->enqueue(rig.writeTramo(id, 0));
        const QByteArray second = rig.tramoPath(id, 1).toUtf8();
        // An empty 409 fails the tramo without retries, which reaches fallido quickly while its
        // file is still on disk. The fault is tied to the path of tramo 1, so tramo 0 is delivered
        // normally.
        rig.server.faults().answerNext(second, DevReply::json(409, nlohmann::ordered_json::object()));
        rig.queue->enqueue(rig.writeTramo(id, 1));
        QVERIFY(rig.drive([&] { return stateOf(*rig.queue, 1) == TramoQueueState::fallido; }));
        // Finalizing succeeds even though a tramo has failed; the call records that the recording
        // ended and does not itself require the finish to be sent.
        QVERIFY(rig.finish(rig.queue->markSessionFinalized(id, 2, 61)));
        rig.drive([] { return false; }, 1000);
        QCOMPARE(rig.finishesOf(id).size(), 0);
        QVERIFY(rig.folderExists(id));
        // The therapist retries: the tramo goes again and the session ends once.
        QVERIFY(rig.finish(rig.queue->retrySession(id)));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }));
        // One PUT was refused and one came from the retry. Tramo 0 was already delivered and had
        // no part in it.
        QCOMPARE(rig.putsOf(id, 1).size(), 2);
        QVERIFY(!rig.folderExists(id));
        // A second more of virtual time shows that the finish is not repeated after it has landed.
        rig.drive([] { return false; }, 1000);
        QCOMPARE(rig.finishesOf(id).size(), 1);
    }

    void aTramoWithoutAudioDoesNotBlockTheFinish()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        rig.queue->bind(id);
        TramoUpload gone = rig.writeTramo(id, 0);
        // The file disappears before the queue gets to read it, while the upload still names its
        // path.
        QVERIFY(QFile::remove(*gone.path));
        rig.queue->enqueue(gone);
        QVERIFY(rig.drive([&] { return stateOf(*rig.queue, 0) == TramoQueueState::fallido; }));
        // This flag is what separates the case from a failed send: audio that no longer exists can
        // never arrive, so waiting for it would keep the session open for good.
        QVERIFY(rig.queue->items().value(0).noAudio);
        // The only tramo is fallido here, as in the test above, yet the finish goes out because
        // there is no audio left to lose.
        QVERIFY(rig.finish(rig.queue->markSessionFinalized(id, 1, 1)));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1; }));
        QCOMPARE(rig.putsOf(id, 0).size(), 0);
    }

    void anAlteredTramoFileIsAFailedSendNotMissingAudio()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        TramoUpload upload = rig.writeTramo(id, 0);
        QFile file(*upload.path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Replacing the last three bytes keeps the file's length and changes its content, so the
        // file exists but cannot be read back as it was written.
        file.seek(file.size() - 3);
        file.write("xyz");
        file.close();
        rig.queue->bind(id);
        rig.queue->enqueue(upload);
        QVERIFY(rig.drive([&] { return stateOf(*rig.queue, 0) == TramoQueueState::fallido; }, 30'000));
        QVERIFY(!rig.queue->items().value(0).noAudio);
        // Each failed read counts as an attempt and goes through the usual waits, but no request
        // leaves. The five attempts here therefore stand beside zero PUTs, and the audio is kept
        // as failed, not written off as missing.
        QCOMPARE(rig.queue->items().value(0).attempts, 5);
        QCOMPARE(rig.putsOf(id, 0).size(), 0);
    }

    void wakeUploadsEndsABackoffAtOnce()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        // With three errors the sends fall at 0, 800 and 2400, and the next would be due 3200 ms
        // after the third.
        rig.server.faults().answerNext(rig.tramoPath(id, 0).toUtf8(), DevReply::error(500, QStringLiteral("x")), 3);
        rig.queue->bind(id);
        rig.queue->enqueue(rig.writeTramo(id, 0));
        QVERIFY(rig.drive([&] { return rig.putsOf(id, 0).size() == 3; }, 10'000));
        const qint64 third = rig.clock.nowUtcMs();
        // Now waiting 3200 ms; a wake starts the retry at once.
        rig.drive([] { return false; }, 100);
        rig.queue->wakeUploads();
        // About 3100 ms of the wait are still left at this point, so a fourth PUT within 100 ms
        // can come only from the wake.
        QVERIFY(rig.drive([&] { return rig.putsOf(id, 0).size() == 4; }, 100));
        QVERIFY(rig.putsOf(id, 0).last().receivedAtMs - third < 3200);
    }

    // A tramo of a recording without a session folder travels in memory: a
    // failed first send must leave its audio there for the retry.
    void aTramoInMemoryKeepsItsAudioForTheRetry()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        // The session has not been begun in the store, so there is no folder from which the audio
        // could be read again after this error.
        rig.server.faults().answerNext(rig.tramoPath(id, 0).toUtf8(), DevReply::error(500, QStringLiteral("x")));
        rig.queue->bind(id);
        TramoUpload upload;
        upload.indice = 0;
        upload.audio = testing_support::wavOf(testing_support::pcmOf(2.0));
        upload.audioFinMs = 2000;
        rig.queue->enqueue(upload);
        QVERIFY(rig.drive([&] { return rig.queue->items().value(0).state == TramoQueueState::enviado; }, 30'000));
        const TramoUpload sent = rig.queue->items().value(0);
        // One attempt met the error and the second was accepted; the counter includes both.
        QCOMPARE(sent.attempts, 2);
        QVERIFY(!sent.noAudio);
        QVERIFY(sent.tramo.has_value());
        // Both sends carried the whole WAV.
        const auto puts = rig.putsOf(id, 0);
        QCOMPARE(puts.size(), 2);
        QVERIFY(rig.server.sessions().find(id)->tramos.contains(0));
        // Comparing the byte count with the WAV built above shows that the retry carried the whole
        // audio, not an empty or shortened body.
        QCOMPARE(rig.server.sessions().find(id)->tramos.value(0).audioBytes, upload.audio->size());
    }

    void enqueueBeforeBindIsIgnoredAndBindKeepsOtherSessions()
    {
        UploadRig rig;
        const QString first = rig.newSesion();
        rig.begin(first);
        // The file is written to the store all the same; it is the queue that ignores the tramo,
        // as no session is bound yet. It is written and enqueued again after bind.
        rig.queue->enqueue(rig.writeTramo(first, 0));
        QVERIFY(rig.queue->items().isEmpty());
        // Keeping the uploads unanswered leaves the first session with audio owed, which is the
        // condition under which it must survive the second bind.
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(first).toUtf8(), 10);
        rig.queue->bind(first, QStringLiteral("p-ana"), QStringLiteral("Ana"));
        rig.queue->enqueue(rig.writeTramo(first, 0));
        const QString second = rig.newSesion(QStringLiteral("Bruno"));
        rig.queue->bind(second, QStringLiteral("p-bruno"), QStringLiteral("Bruno"));
        // The items belong to the bound session alone, so they are empty after the switch although
        // the first session still has its tramo to deliver.
        QVERIFY(rig.queue->items().isEmpty());
        QCOMPARE(rig.queue->activeSesionId(), std::optional<QString>(second));
        // The second session has no tramos yet and is therefore not listed; the one entry is the
        // session left behind.
        QCOMPARE(rig.queue->pendingSessions().size(), 1);
        QCOMPARE(rig.queue->pendingSessions().first().sesionId, first);
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    void waitForCapacityHoldsAtTwoOwedTramos()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(id).toUtf8(), 10);
        rig.queue->bind(id);
        // A normal session sends one tramo at a time, so one of these two is on its way and the
        // other is waiting. Both count as owed.
        rig.queue->enqueue(rig.writeTramo(id, 0));
        rig.queue->enqueue(rig.writeTramo(id, 1));
        // The wait is started without blocking the test, which can then look at its done flag
        // while virtual time goes on.
        auto wait = testing_support::start(rig.queue->waitForCapacity());
        rig.drive([] { return false; }, 500);
        QVERIFY(!wait->done);
        rig.server.faults().clear();
        rig.server.dropHeld();
        // Once the hold is gone the interrupted sends are repeated and delivered, which has to
        // release the waiting caller without another call from it.
        QVERIFY(rig.drive([&] { return wait->done; }, 20'000));
    }

    // ---- Recovery and summaries -----------------------------------------------------------

    void statusFollowsItsPrecedence()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        // A name made of blanks counts as no name, which is why the summary below shows the
        // fallback "Sesión".
        rig.queue->bind(id, std::nullopt, QStringLiteral("   "));
        // A new recording without tramos is not listed.
        QVERIFY(rig.queue->pendingSessions().isEmpty());
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(id).toUtf8(), 1);
        rig.queue->enqueue(rig.writeTramo(id, 0));
        // Waiting for the held request makes sure the upload is really out; before that the tramo
        // would still be in the queue and the status a different one.
        QVERIFY(rig.drive([&] { return rig.server.heldCount() == 1; }, 1000));
        auto summary = rig.queue->pendingForSesion(id);
        QVERIFY(summary);
        QCOMPARE(summary->status, PendingUploadStatus::subiendo);
        QCOMPARE(summary->pacienteNombre, QStringLiteral("Sesión"));
        QCOMPARE(summary->totalTramos, 1);
        QCOMPARE(summary->startedAt, std::optional<core::Instant>());
        // The held upload's connection closes: every session shows no connection.
        rig.server.faults().drop(rig.tramoPath(id, 0).toUtf8(), 20);
        // The drops are in place before the held connection closes, so the repeated sends fail as
        // well and the queue stays offline long enough to be observed.
        rig.server.dropHeld();
        QVERIFY(rig.drive([&] { return rig.queue->isOffline(); }, 1000));
        QCOMPARE(rig.queue->pendingForSesion(id)->status, PendingUploadStatus::sinConexion);
    }

    // The wait is measured on the steady clock: the computer's clock set
    // forward or back neither raises the slow-connection notice nor keeps it away.
    void lagIsMeasuredFromTheTramosCreation_data()
    {
        QTest::addColumn<qint64>("wallJumpMs");
        QTest::newRow("the clock unchanged") << qint64(0);
        QTest::newRow("the clock set an hour forward") << qint64(3600'000);
        QTest::newRow("the clock set an hour back") << qint64(-3600'000);
    }
    void lagIsMeasuredFromTheTramosCreation()
    {
        QFETCH(qint64, wallJumpMs);
        UploadRig rig;
        // The queue reads the computer's clock, which the test sets.
        MovedWallClock computerClock(rig.clock);
        // The queue is rebuilt with the rig's own API, store and scheduler; only the wall clock is
        // replaced. This is done before any session exists, so no work is lost with the old queue.
        TramoUploadQueueService::Collaborators c;
        c.api = rig.sesiones.get();
        c.store = rig.store.get();
        c.scheduler = &rig.clock;
        c.clock = &computerClock;
        rig.queue = std::make_unique<TramoUploadQueueService>(std::move(c));
        const QString id = rig.newSesion();
        rig.begin(id);
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(id).toUtf8(), 1);
        rig.queue->bind(id);
        TramoUpload upload = rig.writeTramo(id, 0);
        // The start of the wait is stamped from the monotonic clock, the one the lag is measured
        // against. A wall clock value here would bring the time jumps into the result.
        upload.enqueuedAtMs = rig.clock.monotonicMs();
        rig.queue->enqueue(upload);
        rig.clock.advance(10'000);
        // The jump comes halfway through the wait. Measured by the wall clock, an hour forward
        // would raise the notice at the next check, and an hour back would keep it away at the
        // last one.
        computerClock.move(wallJumpMs);
        QVERIFY(!rig.queue->isUploadLagging());
        rig.clock.advance(9'999);
        QVERIFY(!rig.queue->isUploadLagging());
        // The steps add up to 10000 + 9999 = 19999 ms, still without a notice, and this last
        // millisecond reaches the limit of 20000, which already counts as lagging.
        rig.clock.advance(1);
        QVERIFY(rig.queue->isUploadLagging());
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    void retrySessionStartsTheAttemptsAgain()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        rig.server.sessions().answerTramosWith(1, 5);
        rig.queue->bind(id);
        rig.queue->enqueue(rig.writeTramo(id, 0));
        QVERIFY(rig.drive([&] { return stateOf(*rig.queue, 0) == TramoQueueState::fallido; }, 30'000));
        QCOMPARE(rig.queue->items().value(0).attempts, 5);
        // The session is finalized while its tramo is failed, so the finish is held back until the
        // retry below delivers the audio.
        QVERIFY(rig.finish(rig.queue->markSessionFinalized(id, 1, 1)));
        QVERIFY(rig.finish(rig.queue->retrySession(id)));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }));
        // Five sends used up the first round of attempts and the sixth came from the retry. If the
        // count were not started again, no attempt would be left for it.
        QCOMPARE(rig.putsOf(id, 0).size(), 6);
        QVERIFY(!rig.folderExists(id));
    }

    void recoveryCompletesAnInterruptedRecordingFromItsRawAudio()
    {
        // A crash at 250 s: tramos 0-2 delivered, tramo 3 written not sent.
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        const QByteArray raw = testing_support::pcmOf(250.0);
        // The raw audio is appended in pieces of 64000 bytes, two seconds each at 32 bytes per
        // millisecond, so 250 s take 125 writes, much as a recording grows.
        for (qsizetype at = 0; at < raw.size(); at += 64'000)
            runSync(rig.store->appendPcm(id, raw.mid(at, 64'000)));
        for (int i = 0; i < 4; ++i) {
            // Windows are cut per minute and overlap their neighbours by 5 s on both sides,
            // limited to the recording. Of 250 s, tramo 1 covers 55 to 125 s, tramo 3 covers 175
            // to 245 s, and tramo 4 would cover 235 to 250 s.
            const TramoWindow window = TramoPlan::window(i, 60'000, 250'000);
            // Milliseconds become byte positions at 32 bytes each: tramo 1 starts at 55000 * 32 =
            // 1760000 and is 70000 * 32 = 2240000 bytes long.
            const QByteArray pcm = raw.mid(window.audioInicioMs * 32, (window.audioFinMs - window.audioInicioMs) * 32);
            runSync(rig.store->writeChunk(id, i, window.audioInicioMs, window.audioFinMs, true,
                                          testing_support::wavOf(pcm)));
            if (i < 3) {
                runSync(rig.sesiones->subirTramo(testing_support::wavOf(pcm), id, i, window.audioInicioMs,
                                                 window.audioFinMs, true, 60));
                runSync(rig.store->updateChunkState(id, i, TramoQueueState::enviado, 1));
                runSync(rig.store->deleteChunk(id, i));
            }
        }
        // Drops the uploads made as preparation from the log, so the counts below belong to the
        // recovery alone.
        rig.server.clearRequests();
        rig.reopen();

        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }));
        QCOMPARE(rig.putsOf(id, 3).size(), 1);
        // Tramo 4 was never written as a file. Recovery has to notice that the raw audio goes on
        // after the 245 s tramo 3 reaches, and cut the rest itself.
        const QList<DevRequest> tail = rig.putsOf(id, 4);
        QCOMPARE(tail.size(), 1);
        QVERIFY(rig.putsOf(id, 3).first().receivedAtMs <= tail.first().receivedAtMs);
        const DevSesion *stored = rig.server.sessions().find(id);
        QCOMPARE(stored->tramos.value(4).audioInicioMs, 235'000);
        QCOMPARE(stored->tramos.value(4).audioFinMs, 250'000);
        QCOMPARE(stored->totalTramos, std::optional<int>(5));
        QCOMPARE(stored->duracionGrabadaSeg, std::optional<int>(250));
        QVERIFY(!rig.folderExists(id));
    }

    void recoveryFinishesARecordingWhoseCutTramosWereAllDelivered()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        const QByteArray raw = testing_support::pcmOf(70.0);
        runSync(rig.store->appendPcm(id, raw));
        // This window is 0 to 65 s of the 70 recorded, so 5 s lie beyond what the server holds.
        const TramoWindow first = TramoPlan::window(0, 60'000, 70'000);
        const QByteArray pcm = raw.left(first.audioFinMs * 32);
        runSync(rig.store->writeChunk(id, 0, first.audioInicioMs, first.audioFinMs, true, testing_support::wavOf(pcm)));
        runSync(rig.sesiones->subirTramo(testing_support::wavOf(pcm), id, 0, 0, first.audioFinMs, true, 60));
        runSync(rig.store->updateChunkState(id, 0, TramoQueueState::enviado, 1));
        runSync(rig.store->deleteChunk(id, 0));
        rig.server.clearRequests();
        rig.reopen();

        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }));
        QCOMPARE(rig.putsOf(id, 0).size(), 0);
        // No unsent tramo file is left in the folder, yet the recording is not complete: recovery
        // must compare the delivered range with the raw audio and cut tramo 1 from it before
        // finishing.
        QCOMPARE(rig.putsOf(id, 1).size(), 1);
        QCOMPARE(rig.server.sessions().find(id)->duracionGrabadaSeg, std::optional<int>(70));
        QVERIFY(!rig.folderExists(id));
    }

    void recoveryLeavesAShortUnfinishedRecordingUnfinished()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        // A quarter of a second of raw audio, and no call to markFinalized: the folder does not
        // say that the recording ever ended.
        runSync(rig.store->appendPcm(id, testing_support::pcmOf(0.25)));
        rig.writeTramo(id, 0);
        rig.reopen();
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        // The stored tramo is still delivered. What recovery must not do here is decide that the
        // recording is over and send a finish.
        QVERIFY(rig.drive([&] { return rig.putsOf(id, 0).size() == 1; }));
        rig.drive([] { return false; }, 1000);
        QCOMPARE(rig.finishesOf(id).size(), 0);
        QCOMPARE(rig.queue->pendingForSesion(id)->status, PendingUploadStatus::enCola);
    }

    void aConfirmedFolderLeftBehindIsDeletedAndNeverSentAgain()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        rig.writeTramo(id, 0);
        // These two marks leave the folder as if the run had stopped after the server confirmed
        // the finish but before the folder was deleted. Tramo 0 is still in it and not marked as
        // sent.
        runSync(rig.store->markFinalized(id, 1, 1));
        runSync(rig.store->markServerFinalized(id));
        QVERIFY(rig.folderExists(id));
        rig.reopen();
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        // Time is left for any send or finish that recovery might have started by mistake.
        rig.drive([] { return false; }, 1000);
        QVERIFY(!rig.folderExists(id));
        QVERIFY(rig.queue->pendingSessions().isEmpty());
        QCOMPARE(rig.putsOf(id, 0).size(), 0);
        QCOMPARE(rig.finishesOf(id).size(), 0);
    }

    // The disk turned read-only 15 s into a recording: its minutes went out
    // from memory and the server took the finish, but the folder can be told
    // nothing. The note is watched all the same, and no later recovery
    // rebuilds the session from its stale folder and finishes it again.
    void aFinishTheDiskCannotRecordIsNeverSentAgain()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        // These 15 s are the last thing the folder learns. It stays without tramos and without a
        // finalized mark, which to a later recovery looks like an interrupted recording.
        runSync(rig.store->appendPcm(id, testing_support::pcmOf(15.0)));
        const QString root = rig.rootPath;
        DurableFile::writeFaultHook() = [root](const QString &path) {
            return path.startsWith(root) ? QStringLiteral("Read-only file system") : QString();
        };
        // The hook is global, so leaving it set would break the writes of later tests. The guard
        // also clears it when a failed check returns early from this one.
        const auto writable = qScopeGuard([] { DurableFile::writeFaultHook() = {}; });
        rig.queue->bind(id);
        for (int i : {0, 1}) {
            TramoUpload upload;
            upload.indice = i;
            upload.audio = testing_support::wavOf(testing_support::pcmOf(2.0));
            upload.audioInicioMs = i * 60'000;
            upload.audioFinMs = i * 60'000 + 2000;
            rig.queue->enqueue(upload);
        }
        // Marking the session finalized must succeed although the manifest cannot be written,
        // because the queue has all it needs in memory to send the finish.
        QVERIFY(rig.finish(rig.queue->markSessionFinalized(id, 2, 67)));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1; }));
        QVERIFY(rig.drive([&] { return rig.watched.contains(id); }, 5'000));
        QVERIFY(rig.queue->pendingSessions().isEmpty());
        // The folder still looks unfinished on disk, so only what the queue remembers can stop a
        // recovery from rebuilding it. Two rounds show that this memory is not used up by the
        // first.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
            rig.drive([] { return false; }, 30'000);
        }
        QCOMPARE(rig.finishesOf(id).size(), 1);
        QCOMPARE(rig.putsOf(id, 0).size(), 1);
        QCOMPARE(rig.putsOf(id, 1).size(), 1);
        QVERIFY(rig.queue->pendingSessions().isEmpty());
        QCOMPARE(rig.queue->uploadTrouble(), UploadTrouble::none);
    }

    void aMinuteWhoseWriteFailedIsCutAgainBeforeTheFinish()
    {
        // Tramo 1's file could not be written during the recording; the raw
        // recording still holds its minute.
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        const QByteArray raw = testing_support::pcmOf(150.0);
        runSync(rig.store->appendPcm(id, raw));
        rig.queue->bind(id);
        // Tramo 1 is left out on purpose: it has neither a file nor an entry in the queue, while
        // the raw recording covers all 150 s.
        for (int i : {0, 2}) {
            const TramoWindow window = TramoPlan::window(i, 60'000, 150'000);
            const QByteArray pcm = raw.mid(window.audioInicioMs * 32, (window.audioFinMs - window.audioInicioMs) * 32);
            runSync(rig.store->writeChunk(id, i, window.audioInicioMs, window.audioFinMs, true,
                                          testing_support::wavOf(pcm)));
            TramoUpload upload;
            upload.indice = i;
            upload.path = runSync(rig.store->chunkFile(id, i));
            upload.audioInicioMs = window.audioInicioMs;
            upload.audioFinMs = window.audioFinMs;
            rig.queue->enqueue(upload);
        }
        // Finalizing with three tramos when the queue knows of two is what reveals the gap; the
        // missing one has to be cut and delivered before the finish goes out.
        QVERIFY(rig.finish(rig.queue->markSessionFinalized(id, 3, 150)));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }));
        QCOMPARE(rig.putsOf(id, 1).size(), 1);
        const DevSesion *stored = rig.server.sessions().find(id);
        QCOMPARE(stored->tramos.size(), 3);
        // The new cut must have the borders of the original plan, 60 s less 5 and 120 s plus 5, so
        // that it overlaps its neighbours in the way the other tramos do.
        QCOMPARE(stored->tramos.value(1).audioInicioMs, 55'000);
        QCOMPARE(stored->tramos.value(1).audioFinMs, 125'000);
        QVERIFY(!rig.folderExists(id));
    }

    void aMinuteMissingFromTheRawRecordingToo()
    {
        // A WAV-file session: no raw recording, so the finish goes on without tramo 1.
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        rig.queue->bind(id);
        rig.queue->enqueue(rig.writeTramo(id, 0));
        rig.queue->enqueue(rig.writeTramo(id, 2));
        // Again three tramos are announced and two are known, but nothing was appended with
        // appendPcm, so tramo 1 cannot be produced. Holding the finish for it would never end.
        QVERIFY(rig.finish(rig.queue->markSessionFinalized(id, 3, 150)));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1; }));
        QCOMPARE(rig.putsOf(id, 1).size(), 0);
    }

    // A relaunch finds many stored sessions: every tramo still arrives, but
    // never more than a few sends are out at once, the sessions served in the
    // recovery's order and a recording being made ahead of all of them.
    void aFullDiskThenACrashWaitsForRoomThenFinishesWithWhatTheServerHolds()
    {
        // The disk filled 65 s into the recording: from then on the audio
        // lived in memory, its minutes were sent from there (tramo 0 up to
        // 65 s, tramo 1 up to 125 s), and Halvora was killed at 150 s.
        UploadRig rig;
        const QString id = rig.memoryRecordingCutByACrash(QStringLiteral("Ana María López"));
        // Nothing can be cut for sending: the session is listed with what to
        // do, every time recovery runs, and nothing is sent or finished.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
            rig.drive([] { return false; }, 5'000);
            const QList<models::BlockedRecording> blocked = rig.queue->blockedRecordings();
            QCOMPARE(blocked.size(), 1);
            QCOMPARE(blocked.first().sesionId, id);
            QCOMPARE(blocked.first().pacienteNombre, QStringLiteral("Ana María López"));
            QCOMPARE(blocked.first().duracionGrabadaSeg, std::optional<int>(65)); // what reached the disk
            QVERIFY(rig.queue->pendingSessions().isEmpty());
            QCOMPARE(rig.queue->uploadTrouble(), UploadTrouble::diskRefused);
        }
        QCOMPARE(rig.finishesOf(id).size(), 0);
        QVERIFY(rig.folderExists(id));

        // Room again: "Reintentar" rebuilds it, and it finishes once with the
        // length the server holds; the loss is told with its length.
        rig.freeTheDisk();
        // The same retry that serves failed uploads also takes up a blocked recording, though it
        // is not among the pending sessions.
        QVERIFY(rig.finish(rig.queue->retrySession(id)));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }));
        const DevSesion *stored = rig.server.sessions().find(id);
        // The length is the end of the last tramo the server holds, 125 s. It is neither the 65 s
        // that reached the disk nor the 150 s that were recorded.
        QCOMPARE(stored->duracionGrabadaSeg, std::optional<int>(125));
        QCOMPARE(stored->totalTramos, std::optional<int>(2));
        QVERIFY(rig.queue->blockedRecordings().isEmpty());
        const QList<models::LostAudioNotice> told = rig.queue->lostAudio();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().sesionId, id);
        QCOMPARE(told.first().keptSeg, 125);
        // The recording stopped at 150 s and 125 s were kept, so 25 s are reported as lost.
        QCOMPARE(told.first().lostSeg, 25);
        QCOMPARE(rig.queue->uploadTrouble(), UploadTrouble::audioLost);
        // A further recovery must not bring the finished session back, nor remove the notice,
        // which stays until it is dismissed.
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        rig.drive([] { return false; }, 5'000);
        QCOMPARE(rig.finishesOf(id).size(), 1);
        rig.queue->dismissLostAudio(id);
        QVERIFY(rig.queue->lostAudio().isEmpty());
        QCOMPARE(rig.queue->uploadTrouble(), UploadTrouble::none);
    }

    void recoveredSessionsShareAFewSendSlots_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("recovered sessions alone") << false;
        QTest::newRow("with a recording under way") << true;
    }
    void recoveredSessionsShareAFewSendSlots()
    {
        QFETCH(bool, recording);
        // Nine sessions of three tramos give 27 uploads that all want to go out at once after the
        // restart.
        constexpr int kSessions = 9;
        constexpr int kTramosEach = 3;
        constexpr int kLimit = TramoUploadQueueService::kSendLimit;
        UploadRig rig;
        QStringList newestFirst;
        for (int s = 0; s < kSessions; ++s) {
            const QString id = rig.newSesion();
            // The sessions start an hour apart, so their age is unambiguous. Prepending each id
            // below then gives the list from newest to oldest, the order in which recovery must
            // serve them.
            rig.begin(id, 1'767'261'600'000 + s * 3'600'000LL);
            for (int i = 0; i < kTramosEach; ++i)
                rig.writeTramo(id, i);
            runSync(rig.store->markFinalized(id, kTramosEach, kTramosEach * 60));
            // With uploads held, the requests out at a given moment stay visible until the test
            // releases them, which turns the run into rounds that can be compared one by one.
            rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(id).toUtf8(), 1000);
            newestFirst.prepend(id);
        }
        rig.reopen();
        // Recovery returns while the uploads are still held, so it hands the sessions to the queue
        // and does not wait for their delivery.
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));

        QString live;
        if (recording) {
            // The live session arrives when the recovered ones have already taken the slots. It
            // cannot push out a send under way, but it must be first in line.
            live = rig.newSesion(QStringLiteral("Bruno"));
            rig.begin(live);
            rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(live).toUtf8(), 1000);
            rig.queue->bind(live);
            rig.queue->enqueue(rig.writeTramo(live, 0));
        }

        // Who sends now: the sessions of the held uploads.
        auto sessionOf = [](const DevRequest &request) { return QString::fromUtf8(request.path.split('/').value(4)); };
        // Counts the log entries already examined, so each round looks only at the requests that
        // came after the previous one.
        int seen = 0;
        int most = 0;
        QHash<QString, int> arrived;
        QStringList finished;
        // The bound of 40 keeps a stuck queue from looping forever; it leaves ample room for at
        // most 28 uploads.
        for (int round = 0; round < 40 && finished.size() < kSessions; ++round) {
            // The highest number of held uploads is sampled at each step. The last rounds have
            // fewer sends left than slots, so running into the time limit is normal and the result
            // is not checked.
            rig.drive([&] {
                most = std::max(most, rig.server.heldCount());
                return rig.server.heldCount() >= kLimit;
            }, 2'000);
            QStringList sending;
            const QList<DevRequest> log = rig.server.requests();
            for (qsizetype r = seen; r < log.size(); ++r)
                if (log[r].method == "PUT")
                    sending.append(sessionOf(log[r]));
            seen = int(log.size());
            // Each PUT of this round must still be held. An unequal count would mean that an
            // upload got through unseen or that one of an earlier round was left over.
            QCOMPARE(rig.server.heldCount(), int(sending.size()));
            // The first sessions still owing audio, in order; the recording's
            // tramo takes the first slot that frees.
            QStringList expected;
            if (recording && round == 1)
                expected.append(live);
            // A session sends one tramo at a time, so it can appear once per round at most. The
            // newest sessions still owing audio fill the slots until the limit is reached.
            for (const QString &id : std::as_const(newestFirst))
                if (arrived.value(id) < kTramosEach && expected.size() < kLimit)
                    expected.append(id);
            if (recording && round == 0)
                expected.removeAll(live);
            // The order of arrival within a round is left open; what counts is which sessions hold
            // the slots, so both lists are sorted before comparing.
            std::sort(sending.begin(), sending.end());
            std::sort(expected.begin(), expected.end());
            QCOMPARE(sending, expected);
            for (const QString &id : std::as_const(sending))
                ++arrived[id];
            // Released requests get their normal answer, unlike dropped ones, so each tramo
            // counted above is delivered without a repeat.
            rig.server.releaseHeld();
            // The finishes run between rounds. The loop ends as soon as new uploads are held, so a
            // session whose finish comes later is picked up in a following round.
            rig.drive([&] {
                for (const QString &id : std::as_const(newestFirst))
                    if (!finished.contains(id) && rig.finishesOf(id).size() == 1 && !rig.folderExists(id))
                        finished.append(id);
                return rig.server.heldCount() > 0;
            }, 2'000);
        }
        QCOMPARE(most, kLimit);
        QCOMPARE(finished.size(), kSessions);
        for (const QString &id : std::as_const(newestFirst)) {
            QCOMPARE(rig.server.sessions().find(id)->tramos.size(), kTramosEach);
            QCOMPARE(rig.finishesOf(id).size(), 1);
            QVERIFY(!rig.folderExists(id));
        }
        if (recording)
            QCOMPARE(rig.server.sessions().find(live)->tramos.size(), 1);
        // The live recording was never finalized, so it stays listed even with its tramo
        // delivered.
        QVERIFY(rig.queue->pendingSessions().size() == (recording ? 1 : 0));
    }

    // A recording cut short while it was being finished: after the restart the
    // recovery sends its last minute and the finish, and the finish does not
    // land. It is tried again on a schedule, shows "Finalizando" only while a
    // call runs or is due, and after the last try shows its error until the
    // therapist retries.
    void aFailedFinishAfterRecoveryIsRetriedThenShowsItsError_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("failures");
        // Virtual times of the finish calls after the first, for the answers
        // that come at once (a time-out adds its own wait to each).
        QTest::addColumn<QList<qint64>>("gaps");
        // The limit comes from the service itself, so the rows that fail every time stay right if
        // it is raised or lowered, except for the listed gaps, which name four waits between five
        // calls.
        const int limit = TramoUploadQueueService::kMaxFinishAttempts;
        QTest::newRow("refused twice, then lands") << "500" << 2 << QList<qint64>{800, 1600};
        QTest::newRow("times out twice, then lands") << "hold" << 2 << QList<qint64>{};
        // The waits double as they do for tramos, and after the last of these calls no further one
        // is scheduled.
        QTest::newRow("refused every time") << "500" << limit << QList<qint64>{800, 1600, 3200, 6400};
        QTest::newRow("times out every time") << "hold" << limit << QList<qint64>{};
    }
    void aFailedFinishAfterRecoveryIsRetriedThenShowsItsError()
    {
        QFETCH(QString, fault);
        QFETCH(int, failures);
        QFETCH(QList<qint64>, gaps);
        const int limit = TramoUploadQueueService::kMaxFinishAttempts;
        const bool givesUp = failures >= limit;

        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        rig.writeTramo(id, 0);
        // Tramo 0 is given to the server and then marked and deleted in the store, while tramo 1
        // is only written. Recovery therefore has exactly one upload to make before the finish.
        runSync(rig.sesiones->subirTramo(testing_support::wavOf(testing_support::pcmOf(1.0)), id, 0, 0, 1000, true, 60));
        runSync(rig.store->updateChunkState(id, 0, TramoQueueState::enviado, 1));
        runSync(rig.store->deleteChunk(id, 0));
        rig.writeTramo(id, 1);
        runSync(rig.store->markFinalized(id, 2, 61));
        rig.server.clearRequests();
        // The fault is tied to the finish path alone, so the upload of tramo 1 succeeds and the
        // failures concern nothing but the closing call.
        const QByteArray finish = QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(id).toUtf8();
        if (fault == QLatin1String("500"))
            rig.server.faults().status(finish, 500, failures);
        else
            rig.server.faults().hold(finish, failures);
        rig.reopen();

        // What the summary says each time the queue changes.
        QList<PendingUploadStatus> seen;
        // Repeated reports of the same status are merged, leaving the sequence of changes. The
        // order can then be compared as a whole, which a look at the end state could not show.
        connect(rig.queue.get(), &TramoUploadQueueService::changed, this, [&] {
            if (const auto summary = rig.queue->pendingForSesion(id); summary && (seen.isEmpty() || seen.last() != summary->status))
                seen.append(summary->status);
        });
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() >= 1; }));
        QCOMPARE(rig.putsOf(id, 1).size(), 1);

        if (!givesUp) {
            // The limit is wide because in the "hold" row each failed call first has to run into
            // its time-out before the wait for the next one begins.
            QVERIFY(rig.drive([&] { return !rig.folderExists(id) && rig.watched == QStringList{id}; }, 600'000));
            QCOMPARE(rig.finishesOf(id).size(), failures + 1);
            QVERIFY(rig.queue->pendingSessions().isEmpty());
            // While the finish was due it never showed an error.
            QVERIFY(!seen.contains(PendingUploadStatus::error));
        } else {
            QVERIFY(rig.drive([&] { return rig.queue->pendingForSesion(id)->status == PendingUploadStatus::error; },
                              900'000));
            QCOMPARE(rig.finishesOf(id).size(), limit);
            // Between the calls it said "Finalizando", never anything else.
            QCOMPARE(seen.mid(seen.indexOf(PendingUploadStatus::finalizando)),
                     (QList<PendingUploadStatus>{PendingUploadStatus::finalizando, PendingUploadStatus::error}));
            // Given up: nothing more goes out by itself, the audio stays.
            rig.drive([] { return false; }, 600'000);
            QCOMPARE(rig.finishesOf(id).size(), limit);
            QVERIFY(rig.folderExists(id));
            QCOMPARE(rig.queue->pendingForSesion(id)->status, PendingUploadStatus::error);
            // Both tramos are delivered, so the error concerns the finish and not the audio.
            QCOMPARE(rig.queue->pendingForSesion(id)->tramosEnviados, 2);
            QCOMPARE(rig.wakeLock.holders(), 0);
            // The therapist's retry: one more finish, and it lands.
            QVERIFY(rig.finish(rig.queue->retrySession(id), 600'000));
            QVERIFY(rig.drive([&] { return !rig.folderExists(id); }));
            // The therapist's retry needs a single call to succeed, since the server's faults were
            // used up by the automatic ones.
            QCOMPARE(rig.finishesOf(id).size(), limit + 1);
            QCOMPARE(rig.watched, QStringList{id});
            // Retrying the finish must not send audio the server already has.
            QCOMPARE(rig.putsOf(id, 1).size(), 1);
        }
        const QList<DevRequest> calls = rig.finishesOf(id);
        // In the "hold" rows the list of gaps is empty and nothing is compared here, as the
        // time-outs would be part of the distances.
        for (qsizetype i = 0; i < gaps.size(); ++i)
            QCOMPARE(calls[i + 1].receivedAtMs - calls[i].receivedAtMs, gaps[i]);
        QCOMPARE(rig.server.sessions().find(id)->totalTramos, std::optional<int>(2));
    }

    // One recording on disk that cannot be opened (sealed under a key that
    // is gone, as after a run without secure storage, or damaged) must not
    // keep the others from recovering: they upload and finish, and it is set
    // apart, never sent, until the therapist discards it.
    void anUnreadableFolderDoesNotStopTheOthers_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("position"); // of the bad one, newest first
        // Two causes at three positions give six rows: the bad folder is met first, between the
        // good ones or last, so an early stop at it would show in at least one of them.
        for (const char *cause : {"key gone", "damaged"})
            for (int position : {0, 1, 2})
                QTest::newRow(qPrintable(QStringLiteral("%1, at %2").arg(QLatin1String(cause)).arg(position)))
                    << QString::fromLatin1(cause) << position;
    }
    void anUnreadableFolderDoesNotStopTheOthers()
    {
        QFETCH(QString, cause);
        QFETCH(int, position);
        const bool keyGone = cause == QLatin1String("key gone");
        constexpr qint64 kHour = 3'600'000;
        const qint64 base = 1'767'261'600'000;
        UploadRig rig;

        // A recording cut by a crash after its first minute (90 s of audio).
        auto storeCutRecording = [&](const QString &id, const QString &nombre, qint64 startedAtMs) {
            // Starts the session directly in the store because the test needs its own patient name
            // and start time, both of which are checked later.
            runSync(rig.store->beginSession(id, QStringLiteral("p-") + id.left(6), nombre, std::nullopt, false, false,
                                            false, QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::UTC)));
            const QByteArray raw = testing_support::pcmOf(90.0);
            runSync(rig.store->appendPcm(id, raw));
            // Tramo 0 covers 0 to 65 s of the 90. The rest, from 55 to 90 s, exists only as raw
            // audio and must be cut by recovery.
            const TramoWindow first = TramoPlan::window(0, 60'000, 90'000);
            runSync(rig.store->writeChunk(id, 0, first.audioInicioMs, first.audioFinMs, true,
                                          testing_support::wavOf(raw.left(first.audioFinMs * 32))));
        };
        // Newest first: the bad one takes `position`.
        const QString bad = rig.newSesion(QStringLiteral("Bruno Castro"));
        // Position 0 is the latest start and each further position lies an hour earlier, so
        // position 2 makes the bad recording the oldest of the three.
        const qint64 badStart = base - position * kHour;
        // The key of that run lived in memory only (no keyring answered);
        // the next run has the keyring again, and another key.
        rig.keys.isReachable = !keyGone;
        // Reopening before the recording is stored makes the store take its key under the keyring
        // state set above, so the folder is sealed with the key of that run.
        rig.reopen();
        storeCutRecording(bad, QStringLiteral("Bruno Castro"), badStart);
        if (keyGone) {
            rig.keys.isReachable = true;
            rig.reopen();
        } else {
            // The damage goes into the first bytes of the raw recording, while the file of tramo 0
            // stays intact. The recording still has to be set aside whole, with nothing of it
            // sent.
            QFile pcm(runSync(rig.store->recordingFile(bad)));
            QVERIFY(pcm.open(QIODevice::ReadWrite));
            pcm.write("XXXX");
            pcm.close();
        }
        QStringList good;
        // The good recordings take the slots the bad one leaves free: with the bad one at position
        // 1 they get slots 0 and 2, with it at 0 they get 1 and 2.
        for (int slot = 0, made = 0; made < 2; ++slot) {
            if (slot == position)
                continue;
            const QString id = rig.newSesion(QStringLiteral("Carolina Méndez"));
            storeCutRecording(id, QStringLiteral("Carolina Méndez"), base - slot * kHour);
            good.append(id);
            ++made;
        }
        rig.server.clearRequests();
        rig.reopen();

        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QVERIFY(rig.drive([&] {
            return std::all_of(good.begin(), good.end(),
                               [&](const QString &id) { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); });
        }));
        for (const QString &id : std::as_const(good)) {
            // Two tramos and 90 s show that the good recordings were completed from their raw
            // audio, not merely sent as far as they had been cut.
            QCOMPARE(rig.server.sessions().find(id)->tramos.size(), 2);
            QCOMPARE(rig.server.sessions().find(id)->duracionGrabadaSeg, std::optional<int>(90));
        }
        QCOMPARE(rig.putsOf(bad, 0).size() + rig.putsOf(bad, 1).size(), 0);
        QCOMPARE(rig.finishesOf(bad).size(), 0);
        QVERIFY(rig.folderExists(bad));
        // A recording set aside is no pending upload, since no retry could deliver it; it appears
        // in its own list instead.
        QVERIFY(!rig.queue->pendingForSesion(bad));
        const QList<models::UnreadableRecording> lost = rig.queue->unreadableRecordings();
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost.first().sesionId, bad);
        // The two causes are told apart: true when the recording was sealed under another key,
        // false when its content is damaged.
        QCOMPARE(lost.first().otherKey, keyGone);
        // The name and start time remain available although the audio cannot be opened, so the
        // therapist can tell which recording is concerned.
        QCOMPARE(lost.first().pacienteNombre, QStringLiteral("Bruno Castro"));
        QCOMPARE(lost.first().startedAt, std::optional<core::Instant>(core::Instant::fromMillis(badStart)));
        // Hoy names it for what it is, not a slow connection.
        QCOMPARE(rig.queue->uploadTrouble(), UploadTrouble::unreadable);

        // Every later recovery says the same and still sends nothing of it.
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        rig.drive([] { return false; }, 5'000);
        QCOMPARE(rig.queue->unreadableRecordings().size(), 1);
        QCOMPARE(rig.putsOf(bad, 0).size(), 0);

        // Discarding deletes only a recording listed as unreadable.
        const QString other = rig.newSesion();
        storeCutRecording(other, QStringLiteral("Diego Suárez"), base + kHour);
        // The call completes normally but leaves the folder alone, because this recording is
        // healthy and not in the unreadable list. A wrong id can therefore not delete audio that
        // could still be sent.
        QVERIFY(rig.finish(rig.queue->discardUnreadable(other)));
        QVERIFY(rig.folderExists(other));
        QVERIFY(rig.finish(rig.queue->discardUnreadable(bad)));
        QVERIFY(!rig.folderExists(bad));
        QVERIFY(rig.queue->unreadableRecordings().isEmpty());
    }

    void summariesCountAndNameTheSessions()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(id).toUtf8(), 10);
        rig.queue->bind(id, QStringLiteral("p-ana"), QStringLiteral("Ana María López"));
        rig.queue->enqueue(rig.writeTramo(id, 0));
        // Index 3 is enqueued without 1 and 2, to show how the summary counts when there are gaps.
        rig.queue->enqueue(rig.writeTramo(id, 3));
        // This counts sessions and not tramos, so two waiting tramos of one session give 1.
        QCOMPARE(rig.queue->pendingUploadsCount(), 1);
        const auto summary = *rig.queue->pendingForPaciente(QStringLiteral("p-ana"));
        QCOMPARE(summary.pacienteNombre, QStringLiteral("Ana María López"));
        // The total follows from the highest index, 3 + 1 = 4, and not from the two tramos
        // enqueued: the ones in between belong to the recording too.
        QCOMPARE(summary.totalTramos, 4);
        QCOMPARE(summary.tramosEnviados, 0);
        QVERIFY(!rig.queue->pendingForPaciente(QStringLiteral("p-otro")));
        rig.server.faults().clear();
        rig.server.dropHeld();
    }
};

// The tests need an event loop but no windows, so this main creates a core application and runs
// without a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestTramoUploadQueueService)
#include "test_tramo_upload_queue_service.moc"
