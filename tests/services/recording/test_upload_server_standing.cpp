// The upload queue against a server whose idea of a recording differs from
// this computer's: a session it no longer has (deleted, or a back-end that
// started again empty) and a session it already finished in an earlier run
// whose folder stayed on the disk. Against the stand-in over loopback.

#include "support/upload_rig.h"

#include <QTest>

using testing_support::UploadRig;
using testing_support::pcmOf;
using testing_support::runSync;
using testing_support::wavOf;

namespace {

int requestsAbout(const DevServer &server, const QString &sesionId)
{
    const QByteArray prefix = QStringLiteral("/api/app/sesiones/%1/").arg(sesionId).toUtf8();
    int count = 0;
    for (const DevRequest &request : server.requests())
        count += request.path.startsWith(prefix);
    return count;
}

} // namespace

class TestUploadServerStanding : public QObject
{
    Q_OBJECT

private slots:
    // The server answers "not found" where the recording's audio or its end
    // goes. Retrying can never help: nothing more is sent, nothing is called
    // a refusal, and the audio stays on this computer, told as such, until
    // the therapist discards it.
    void aSessionTheServerNoLongerHasKeepsItsAudioUntilDiscarded_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("deleted while its audio waits") << QStringLiteral("beforeSend");
        QTest::newRow("deleted once its audio is sent, before its end") << QStringLiteral("beforeFinish");
        QTest::newRow("a back-end started again empty while the program was closed")
            << QStringLiteral("afterRestart");
    }

    void aSessionTheServerNoLongerHasKeepsItsAudioUntilDiscarded()
    {
        QFETCH(QString, when);
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        const TramoUpload first = rig.writeTramo(id, 0);
        const TramoUpload second = rig.writeTramo(id, 1);

        if (when == QStringLiteral("afterRestart")) {
            runSync(rig.store->markFinalized(id, 2, 66));
            QVERIFY(rig.server.sessions().remove(id));
            rig.reopen();
            QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        } else {
            if (when == QStringLiteral("beforeSend"))
                QVERIFY(rig.server.sessions().remove(id));
            rig.queue->bind(id, QStringLiteral("p-ana"), QStringLiteral("Ana María López"));
            rig.queue->enqueue(first);
            rig.queue->enqueue(second);
            if (when == QStringLiteral("beforeFinish")) {
                QVERIFY(rig.drive([&] { return rig.queue->missingCount() == 0; }));
                QVERIFY(rig.server.sessions().remove(id));
            }
            QVERIFY(rig.finish(rig.queue->markSessionFinalized(id, 2, 66)));
        }
        QVERIFY(rig.drive([&] { return rig.queue->recordingsGoneFromServer().size() == 1; }));

        const models::SessionGoneRecording gone = rig.queue->recordingsGoneFromServer().first();
        QCOMPARE(gone.sesionId, id);
        QCOMPARE(gone.pacienteNombre, QStringLiteral("Ana María López"));
        QVERIFY(rig.queue->pendingSessions().isEmpty());
        QCOMPARE(rig.queue->uploadTrouble(), UploadTrouble::sessionGone);
        QCOMPARE(rig.queue->uploadTrouble(id), UploadTrouble::sessionGone);
        QVERIFY(!rig.queue->isRefused());
        QVERIFY(rig.folderExists(id));
        // Asked once, the server is not asked again: not by the backoff, not
        // by the finish's retries, not by the next recovery.
        const int asked = requestsAbout(rig.server, id);
        QVERIFY(asked >= 1);
        rig.drive([] { return false; }, 120'000);
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        rig.drive([] { return false; }, 10'000);
        QCOMPARE(requestsAbout(rig.server, id), asked);
        QCOMPARE(rig.queue->recordingsGoneFromServer().size(), 1);
        QVERIFY(!rig.queue->holdsWakeLock());
        QVERIFY(rig.watched.isEmpty());

        // The therapist decides: only now is the audio deleted.
        QVERIFY(rig.finish(rig.queue->discardGoneRecording(id)));
        QVERIFY(!rig.folderExists(id));
        QVERIFY(rig.queue->recordingsGoneFromServer().isEmpty());
        QCOMPARE(rig.queue->uploadTrouble(), UploadTrouble::none);
    }

    // A "not found" on a tramo or on the finish is asked about: the session
    // (GET /api/app/sesiones/{id}) is fetched, and the recording is gone only
    // when the server says it has no such session. One it still has goes on
    // sending and is finished; one it could not be asked about is tried again.
    void aNotFoundIsAskedAboutBeforeTheSessionIsGone_data()
    {
        QTest::addColumn<QString>("road");     // where the 404 comes: "tramo" or "finish"
        QTest::addColumn<QString>("standing"); // what the server says of the session: "has it", "deleted", "unreachable"
        QTest::addColumn<bool>("gone");
        QTest::newRow("a tramo answered 404, the session still there") << "tramo" << "has it" << false;
        QTest::newRow("the finish answered 404, the session still there") << "finish" << "has it" << false;
        QTest::newRow("a tramo answered 404, the question unanswered") << "tramo" << "unreachable" << false;
        QTest::newRow("the finish answered 404, the question unanswered") << "finish" << "unreachable" << false;
        QTest::newRow("a tramo answered 404, the session deleted") << "tramo" << "deleted" << true;
        QTest::newRow("the finish answered 404, the session deleted") << "finish" << "deleted" << true;
    }
    void aNotFoundIsAskedAboutBeforeTheSessionIsGone()
    {
        QFETCH(QString, road);
        QFETCH(QString, standing);
        QFETCH(bool, gone);
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        const QByteArray sessionPath = QStringLiteral("/api/app/sesiones/%1").arg(id).toUtf8();
        const QByteArray notFoundPath = road == QStringLiteral("tramo")
            ? rig.tramoPath(id, 1).toUtf8()
            : QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(id).toUtf8();
        rig.queue->bind(id, QStringLiteral("p-ana"), QStringLiteral("Ana María López"));
        rig.queue->enqueue(rig.writeTramo(id, 0));
        QVERIFY(rig.drive([&] { return rig.queue->missingCount() == 0; }));
        if (standing == QStringLiteral("deleted")) {
            QVERIFY(rig.server.sessions().remove(id));
        } else {
            rig.server.faults().status(notFoundPath, 404, 1);
            if (standing == QStringLiteral("unreachable"))
                rig.server.faults().status(sessionPath, 500, 1);
        }
        rig.queue->enqueue(rig.writeTramo(id, 1));
        QVERIFY(rig.finish(rig.queue->markSessionFinalized(id, 2, 66)));
        const auto asked = [&] {
            int gets = 0;
            for (const DevRequest &request : rig.server.requestsTo(sessionPath))
                gets += request.method == "GET";
            return gets;
        };
        if (gone) {
            QVERIFY(rig.drive([&] { return rig.queue->recordingsGoneFromServer().size() == 1; }, 120'000));
            QCOMPARE(rig.queue->uploadTrouble(id), UploadTrouble::sessionGone);
            QVERIFY(rig.folderExists(id));
            QCOMPARE(asked(), 1);
            return;
        }
        // Still there: the rest is sent and the recording finished, as if
        // the "not found" had been any passing failure.
        QVERIFY(rig.drive([&] { return rig.server.sessions().find(id)->totalTramos.has_value(); }, 120'000));
        QCOMPARE(rig.server.sessions().find(id)->totalTramos, std::optional<int>(2));
        QVERIFY(rig.drive([&] { return rig.queue->pendingSessions().isEmpty(); }, 60'000));
        QVERIFY(rig.queue->recordingsGoneFromServer().isEmpty());
        QCOMPARE(rig.queue->uploadTrouble(id), UploadTrouble::none);
        QVERIFY(!rig.queue->isRefused());
        QCOMPARE(rig.putsOf(id, 1).size(), road == QStringLiteral("tramo") ? 2 : 1);
        QCOMPARE(rig.finishesOf(id).size(), road == QStringLiteral("finish") ? 2 : 1);
        QCOMPARE(rig.watched, QStringList{id});
        QCOMPARE(asked(), 1);
    }

    // The run that recorded it sent all the audio and finished the recording,
    // but its disk did not let it note that or delete the folder (full, or
    // read-only). The next start finds the folder: it asks the server, and a
    // recording already finished is not finished again (a second finish
    // would move its end). One the server closed by itself still owes its
    // end, with the totals only this computer knows.
    void aRecordingTheServerAlreadyFinishedIsNotFinishedAgain_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<bool>("closedByTheServer");
        QTest::addColumn<int>("finishesAfter");
        QTest::newRow("all sent and finished, its folder left behind") << false << false << 0;
        QTest::newRow("all sent and finished, the disk still full") << true << false << 0;
        QTest::newRow("closed by the server by itself, its end still owed") << false << true << 1;
    }

    void aRecordingTheServerAlreadyFinishedIsNotFinishedAgain()
    {
        QFETCH(bool, diskFull);
        QFETCH(bool, closedByTheServer);
        QFETCH(int, finishesAfter);
        UploadRig rig;
        const QString id = rig.newSesion();
        rig.begin(id);
        // 130 s recorded; minutes 0 and 1 were written to the disk, and all
        // three reached the server.
        const QByteArray raw = pcmOf(130.0);
        runSync(rig.store->appendPcm(id, raw));
        for (int indice = 0; indice < 3; ++indice) {
            const TramoWindow window = TramoPlan::window(indice, TramoPlan::kNominalMs, 130'000);
            const QByteArray wav =
                wavOf(raw.mid(window.audioInicioMs * 32, (window.audioFinMs - window.audioInicioMs) * 32));
            if (indice < 2)
                runSync(rig.store->writeChunk(id, indice, window.audioInicioMs, window.audioFinMs, true, wav));
            runSync(rig.sesiones->subirTramo(wav, id, indice, window.audioInicioMs, window.audioFinMs, true, 60));
        }
        // A full disk took none of the end's notes; a writable one did.
        if (!diskFull)
            runSync(rig.store->markFinalized(id, 3, 130));
        if (closedByTheServer)
            QVERIFY(rig.server.sessions().closeAutomatically(id, rig.clock.nowUtcMs()));
        else
            runSync(rig.sesiones->finalizar(id, 3, 130));
        const std::optional<qint64> endedAt = rig.server.sessions().find(id)->finalizadaMs;
        QVERIFY(endedAt);
        rig.server.clearRequests();
        rig.clock.advance(60'000);
        if (diskFull)
            rig.fillTheDisk();

        // The next start.
        rig.reopen();
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QVERIFY(rig.drive([&] { return rig.queue->pendingSessions().isEmpty() && !rig.queue->isUploading(); }));
        rig.drive([] { return false; }, 30'000);

        QCOMPARE(rig.finishesOf(id).size(), finishesAfter);
        // Nothing is listed as waiting: not for room on the disk, not as cut
        // short, not as gone from the server.
        QVERIFY(rig.queue->pendingSessions().isEmpty());
        QVERIFY(rig.queue->blockedRecordings().isEmpty());
        QVERIFY(rig.queue->recordingsGoneFromServer().isEmpty());
        QCOMPARE(rig.queue->uploadTrouble(), UploadTrouble::none);
        const DevSesion *after = rig.server.sessions().find(id);
        QCOMPARE(after->totalTramos, std::optional<int>(3));
        if (finishesAfter == 0)
            QCOMPARE(after->finalizadaMs, endedAt);
        // A recording finished in the earlier run had its note watched then.
        QCOMPARE(rig.watched.size(), finishesAfter);
        // Whatever the disk let go of is gone; a second recovery changes nothing.
        if (!diskFull)
            QVERIFY(!rig.folderExists(id));
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        rig.drive([] { return false; }, 10'000);
        QCOMPARE(rig.finishesOf(id).size(), finishesAfter);
        QVERIFY(rig.queue->blockedRecordings().isEmpty());
    }
};

QTEST_MAIN(TestUploadServerStanding)
#include "test_upload_server_standing.moc"
