// Recordings belong to the therapist who made them: when that session ends
// (signed out, or no longer accepted by the service) the audio stays sealed on
// this computer, and nothing of it is listed, sent or finished for anybody
// until the same therapist signs in again; then every tramo goes once.
// Against the stand-in over loopback, with the real session and store.

#include "services/recording/tramo_upload_queue_service.h"

#include "dev_store.h"
#include "services/session/auth_service.h"
#include "support/upload_rig.h"

#include <QTest>

using testing_support::runSync;
using testing_support::UploadRig;

namespace {

struct AccountsRig {
    AccountsRig()
    {
        upload.account = [this]() -> std::optional<QString> {
            if (ownerless || !auth)
                return std::nullopt;
            return auth->activeAccount();
        };
        AuthService::Dependencies deps;
        deps.api = upload.api.get();
        deps.storage = &tokens;
        deps.scheduler = &upload.clock;
        deps.clock = &upload.clock;
        deps.clearStackAndShow = [this](const QString &path) { shown.append(path); };
        auth = std::make_unique<AuthService>(deps);
        reopen();
    }

    ~AccountsRig()
    {
        // Both follow the session.
        upload.queue.reset();
        upload.store.reset();
    }

    // A new store and queue over the same folder, as after a restart.
    void reopen()
    {
        upload.reopen();
        upload.queue->followSessionsOf(*auth);
    }

    QString signIn(const char *email)
    {
        upload.finish(auth->loginWithPassword(QString::fromLatin1(email), QString::fromLatin1(devdemo::password)));
        return auth->userId().value_or(QString());
    }

    void signOut() { upload.finish(auth->logout()); }

    // Lets the queue do whatever it would in `ms` of virtual time.
    void idle(qint64 ms) { upload.drive([] { return false; }, ms); }

    // Requests that reached the server about the session (its tramos, its finish).
    int requestsAbout(const QString &sesionId) const
    {
        const QByteArray prefix = QStringLiteral("/api/app/sesiones/%1/").arg(sesionId).toUtf8();
        int count = 0;
        for (const DevRequest &request : upload.server.requests())
            count += request.path.startsWith(prefix);
        return count;
    }

    std::optional<QString> ownerOnDisk(const QString &sesionId)
    {
        const std::optional<SessionAudioManifest> manifest = runSync(upload.store->readManifest(sesionId));
        return manifest ? manifest->ownerUserId : std::nullopt;
    }

    UploadRig upload{QString(), UploadRig::Bearer::session};
    FakeSecureStore tokens{&upload.clock};
    QStringList shown;
    // New recordings name no owner, as older versions wrote them.
    bool ownerless = false;
    std::unique_ptr<AuthService> auth;
};

} // namespace

class TestUploadAccounts : public QObject
{
    Q_OBJECT

private slots:
    // A recording still on its way when its session ends waits for its owner:
    // another therapist on the same computer neither sees nor sends it, and
    // once the owner is back each tramo goes once and the session is finished.
    void aPendingRecordingWaitsForItsOwner_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("the therapist signs out") << false;
        QTest::newRow("the service no longer accepts the session") << true;
    }

    void aPendingRecordingWaitsForItsOwner()
    {
        QFETCH(bool, refused);
        AccountsRig rig;
        UploadRig &u = rig.upload;
        const QString owner = rig.signIn(devdemo::therapistEmail);
        const QString id = u.newSesion(QStringLiteral("Agustina Ferreira"));
        u.begin(id);
        QCOMPARE(rig.ownerOnDisk(id), owner);
        u.queue->bind(id, QStringLiteral("p-ana"), QStringLiteral("Agustina Ferreira"));
        u.server.goAway();
        u.queue->enqueue(u.writeTramo(id, 0));
        u.queue->enqueue(u.writeTramo(id, 1));
        QVERIFY(u.drive([&] { return u.queue->isOffline(); }, 10'000));
        QCOMPARE(u.queue->pendingSessions().size(), 1);

        if (refused) {
            u.server.comeBack();
            u.server.revokeAccessTokens();
            u.server.revokeRefreshTokens();
            // The next try of tramo 0 is refused; its refresh too.
            QVERIFY(u.drive([&] { return rig.shown.contains(QStringLiteral("/login-view")); }, 30'000));
            QCOMPARE(rig.auth->lastSessionEnd()->reason, AuthService::SessionEnd::refused);
        } else {
            rig.signOut();
            u.server.comeBack();
            QCOMPARE(rig.auth->lastSessionEnd()->reason, AuthService::SessionEnd::signedOut);
        }
        QCOMPARE(rig.auth->lastSessionEnd()->userId, owner);

        // Signed out: kept, and shown to nobody.
        QVERIFY(u.queue->pendingSessions().isEmpty());
        QCOMPARE(u.queue->uploadTrouble(), UploadTrouble::none);
        QCOMPARE(u.queue->keptCountFor(owner), 1);
        QCOMPARE(u.wakeLock.holders(), 0);
        u.server.clearRequests();
        rig.idle(60'000);
        QCOMPARE(rig.requestsAbout(id), 0);
        QVERIFY(QFileInfo::exists(runSync(u.store->chunkFile(id, 1))));

        // Another therapist: nothing of it, and its own recording goes as usual.
        const QString other = rig.signIn(devdemo::reviewTherapistEmail);
        QVERIFY(other != owner);
        rig.idle(30'000);
        QVERIFY(u.queue->pendingSessions().isEmpty());
        QVERIFY(u.queue->unreadableRecordings().isEmpty());
        QVERIFY(!u.queue->pendingForSesion(id));
        const QString own = u.newSesion(QStringLiteral("Bruno Castro"));
        u.begin(own);
        QCOMPARE(rig.ownerOnDisk(own), other);
        u.queue->bind(own);
        u.queue->enqueue(u.writeTramo(own, 0));
        QVERIFY(u.drive([&] { return u.putsOf(own, 0).size() == 1 && !u.queue->isUploading(); }, 30'000));
        QCOMPARE(rig.requestsAbout(id), 0);
        rig.signOut();
        rig.idle(30'000);
        QCOMPARE(rig.requestsAbout(id), 0);

        // The owner again: every tramo once, then the finish.
        QCOMPARE(rig.signIn(devdemo::therapistEmail), owner);
        QVERIFY(u.drive([&] { return u.putsOf(id, 0).size() == 1 && u.putsOf(id, 1).size() == 1; }, 60'000));
        QCOMPARE(u.queue->pendingSessions().size(), 1);
        QVERIFY(u.finish(u.queue->markSessionFinalized(id, 2, 70)));
        QVERIFY(u.drive([&] { return u.finishesOf(id).size() == 1 && !u.folderExists(id); }, 30'000));
        rig.idle(30'000);
        QCOMPARE(u.putsOf(id, 0).size(), 1);
        QCOMPARE(u.putsOf(id, 1).size(), 1);
        QCOMPARE(u.finishesOf(id).size(), 1);
        QCOMPARE(u.server.sessions().find(id)->tramos.size(), 2);
        QCOMPARE(u.queue->keptCountFor(owner), 0);
    }

    // After a restart the stored recordings are rebuilt only for their owner.
    // A folder of an older version, which names nobody, goes to the first
    // therapist who signs in, and stays that therapist's.
    void aStoredRecordingIsRebuiltOnlyForItsOwner_data()
    {
        QTest::addColumn<bool>("olderFolder");
        QTest::newRow("the folder names its owner") << false;
        QTest::newRow("an older folder names nobody") << true;
    }

    void aStoredRecordingIsRebuiltOnlyForItsOwner()
    {
        QFETCH(bool, olderFolder);
        AccountsRig rig;
        UploadRig &u = rig.upload;
        const QString owner = rig.signIn(devdemo::therapistEmail);
        const QString id = u.newSesion(QStringLiteral("Agustina Ferreira"));
        rig.ownerless = olderFolder;
        u.begin(id);
        rig.ownerless = false;
        u.writeTramo(id, 0);
        runSync(u.store->markFinalized(id, 1, 40));
        rig.signOut();
        // The server does not take the audio for now.
        u.server.faults().status(QStringLiteral("/api/app/sesiones/%1/*").arg(id).toUtf8(), 500, 1000);
        rig.reopen();
        QCOMPARE(rig.ownerOnDisk(id), olderFolder ? std::nullopt : std::optional<QString>(owner));

        if (olderFolder) {
            // The first therapist to sign in takes it, for good.
            rig.signIn(devdemo::therapistEmail);
            QVERIFY(u.drive([&] { return u.queue->pendingSessions().size() == 1; }, 10'000));
            QCOMPARE(rig.ownerOnDisk(id), owner);
            rig.signOut();
            // What was on the wire when she signed out lands.
            rig.idle(10'000);
        }

        u.server.clearRequests();
        rig.signIn(devdemo::reviewTherapistEmail);
        rig.idle(10'000);
        u.finish(u.queue->recoverPendingSessions());
        QVERIFY(u.queue->pendingSessions().isEmpty());
        QVERIFY(u.queue->unreadableRecordings().isEmpty());
        QCOMPARE(rig.ownerOnDisk(id), owner);
        rig.idle(30'000);
        QCOMPARE(rig.requestsAbout(id), 0);
        rig.signOut();
        u.server.faults().clear();

        rig.signIn(devdemo::therapistEmail);
        QVERIFY(u.drive([&] { return u.finishesOf(id).size() == 1 && !u.folderExists(id); }, 60'000));
        QCOMPARE(u.putsOf(id, 0).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUploadAccounts)
#include "test_upload_accounts.moc"
