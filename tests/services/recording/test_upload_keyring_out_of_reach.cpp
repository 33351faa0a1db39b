#include "services/recording/tramo_upload_queue_service.h"

#include "audio/tramo_plan.h"
#include "support/upload_rig.h"
#include "ui/views/recording/pending_uploads/pending_upload_card_vm.h"

#include <QTest>

#include <algorithm>

using testing_support::UploadRig;
using testing_support::runSync;

namespace {

constexpr qint64 kTenUtc = 1'767'261'600'000; // 2026-01-01 10:00 UTC

const QString kKeyName = QString::fromLatin1(SessionAudioKeyring::kSecureStoreKey);

// A recording cut by a crash after its first minute (90 s of audio): tramo 0
// on the disk, the rest only in the raw recording.
void storeCutRecording(UploadRig &rig, const QString &id, const QString &nombre, qint64 startedAtMs)
{
    runSync(rig.store->beginSession(id, QStringLiteral("p-") + id.left(6), nombre, std::nullopt, false, false, false,
                                    QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::UTC)));
    const QByteArray raw = testing_support::pcmOf(90.0);
    runSync(rig.store->appendPcm(id, raw));
    const TramoWindow first = TramoPlan::window(0, 60'000, 90'000);
    runSync(rig.store->writeChunk(id, 0, first.audioInicioMs, first.audioFinMs, true,
                                  testing_support::wavOf(raw.left(first.audioFinMs * 32))));
}

} // namespace

// Recordings kept on this computer when the system keyring cannot give their
// key at the start: they wait, whole, and go once the key is back.
class TestUploadKeyringOutOfReach : public QObject
{
    Q_OBJECT

private slots:
    void recordingsWaitForTheKeyThenGoOnce_data()
    {
        QTest::addColumn<QString>("keyring");
        QTest::newRow("locked: answers no key") << "no key";
        QTest::newRow("fails") << "fails";
    }
    void recordingsWaitForTheKeyThenGoOnce()
    {
        QFETCH(QString, keyring);
        UploadRig rig;
        const QString ana = rig.newSesion(QStringLiteral("Ana María López"));
        const QString bruno = rig.newSesion(QStringLiteral("Bruno Castro"));
        storeCutRecording(rig, ana, QStringLiteral("Ana María López"), kTenUtc);
        storeCutRecording(rig, bruno, QStringLiteral("Bruno Castro"), kTenUtc - 3'600'000);
        const QString storedKey = rig.keys.values.value(kKeyName);
        QVERIFY(!storedKey.isEmpty());
        const int writes = rig.keys.writes;

        // The computer restarts with the keyring locked.
        rig.keys.answersNoKey = keyring == QLatin1String("no key");
        rig.keys.failReads = keyring == QLatin1String("fails");
        rig.server.clearRequests();
        rig.reopen();
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        rig.drive([] { return false; }, 5'000);

        // Nothing is sent, nothing is lost, and the stored key is unchanged.
        QCOMPARE(rig.keys.values.value(kKeyName), storedKey);
        QCOMPARE(rig.keys.writes, writes);
        for (const QString &id : {ana, bruno}) {
            QCOMPARE(rig.putsOf(id, 0).size() + rig.putsOf(id, 1).size(), 0);
            QCOMPARE(rig.finishesOf(id).size(), 0);
            QVERIFY(rig.folderExists(id));
            QVERIFY(!rig.queue->pendingForSesion(id));
        }
        QVERIFY(rig.queue->unreadableRecordings().isEmpty());
        const QList<models::RecordingAwaitingKey> waiting = rig.queue->recordingsAwaitingKey();
        QCOMPARE(waiting.size(), 2);
        QCOMPARE(waiting.at(0).sesionId, ana);
        QCOMPARE(waiting.at(0).pacienteNombre, QStringLiteral("Ana María López"));
        QCOMPARE(waiting.at(0).duracionGrabadaSeg, std::optional<int>(90));
        QCOMPARE(waiting.at(1).sesionId, bruno);
        QCOMPARE(rig.queue->uploadTrouble(), UploadTrouble::keyOutOfReach);
        QVERIFY(UploadTroubleTexts::todayBanner(UploadTrouble::keyOutOfReach)
                    .contains(QStringLiteral("desbloqueá el llavero y volvé a abrir Halvora")));

        // Listed with the reason and what to do; nothing to discard or retry.
        const PendingUploadCardVm card = PendingUploadCardVm::fromAwaitingKey(waiting.at(0));
        QCOMPARE(card.statusLabel, QStringLiteral("Esperando el llavero"));
        QVERIFY(card.hint);
        QVERIFY2(card.hint->contains(QStringLiteral("bloqueado o no respondió")), qPrintable(*card.hint));
        QVERIFY2(card.hint->contains(QStringLiteral("desbloqueá el llavero y volvé a abrir Halvora")),
                 qPrintable(*card.hint));
        QVERIFY(!card.hint->contains(QStringLiteral("no tenía un llavero")));
        QVERIFY(!card.canDiscard);
        QVERIFY(!card.canRetry);
        // Not even asked to: only audio that can never be opened is discarded.
        QVERIFY(rig.finish(rig.queue->discardUnreadable(ana)));
        QVERIFY(rig.folderExists(ana));

        // Another recovery this run (Hoy, the pending page) says the same
        // and still asks the keyring nothing more.
        const int reads = rig.keys.reads;
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QCOMPARE(rig.queue->recordingsAwaitingKey().size(), 2);
        QCOMPARE(rig.keys.reads, reads);

        // The keyring is unlocked and Halvora opened again: every minute is
        // sent once and both sessions finish.
        rig.keys.answersNoKey = false;
        rig.keys.failReads = false;
        rig.reopen();
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QVERIFY(rig.queue->recordingsAwaitingKey().isEmpty());
        QVERIFY(rig.drive([&] {
            return rig.finishesOf(ana).size() == 1 && rig.finishesOf(bruno).size() == 1 && !rig.folderExists(ana) &&
                !rig.folderExists(bruno);
        }));
        for (const QString &id : {ana, bruno}) {
            QCOMPARE(rig.putsOf(id, 0).size(), 1);
            QCOMPARE(rig.putsOf(id, 1).size(), 1);
            QCOMPARE(rig.server.sessions().find(id)->duracionGrabadaSeg, std::optional<int>(90));
        }
        QVERIFY(rig.queue->unreadableRecordings().isEmpty());
        QCOMPARE(rig.keys.values.value(kKeyName), storedKey);
    }

    // A first run, with nothing sealed on the disk, still makes its key, and
    // audio of that run goes up without waiting for anything.
    void aFirstRunStillMakesAKey()
    {
        UploadRig rig;
        rig.keys.answersNoKey = true; // an empty keyring answers the same way
        rig.reopen();
        const QString id = rig.newSesion();
        storeCutRecording(rig, id, QStringLiteral("Ana María López"), kTenUtc);
        QCOMPARE(rig.keys.writes, 1);
        QVERIFY(rig.keys.values.contains(kKeyName));
        QCOMPARE(runSync(rig.store->keyStanding()), SessionAudioKeyring::Standing::saved);
        rig.keys.answersNoKey = false;
        rig.reopen();
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QVERIFY(rig.queue->recordingsAwaitingKey().isEmpty());
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }));
        QCOMPARE(rig.putsOf(id, 0).size(), 1);
        QCOMPARE(rig.putsOf(id, 1).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUploadKeyringOutOfReach)
#include "test_upload_keyring_out_of_reach.moc"
