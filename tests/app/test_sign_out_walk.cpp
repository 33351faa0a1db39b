#include "audio/wav_audio.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "platform/secure_store.h"
#include "services/session/auth_service.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "support/running_program.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <span>

using testing_support::PersonWalk;
using testing_support::RunningProgram;
using testing_support::ThisComputer;
using testing_support::runSync;

namespace {

QByteArray oneSecondOfWav()
{
    const std::vector<std::uint8_t> pcm(32'000, 0);
    const std::vector<std::uint8_t> wav = WavAudio::wrapPcm16(std::span<const std::uint8_t>(pcm.data(), pcm.size()));
    return QByteArray(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
}

int requestsAbout(DevServer &server, const QString &sesionId)
{
    const QByteArray prefix = QStringLiteral("/api/app/sesiones/%1/").arg(sesionId).toUtf8();
    int count = 0;
    for (const DevRequest &request : server.requests())
        count += request.path.startsWith(prefix);
    return count;
}

bool signOutFromTheAccountPage(PersonWalk &walk)
{
    return walk.click(QStringLiteral("desktop-nav-cuenta")) && walk.waitFor(QStringLiteral("more-logout")) &&
           walk.click(QStringLiteral("more-logout"));
}

// Whether the keyring holds a session (either token; the program keeps
// other keys there too).
bool holdsASession(const ThisComputer &computer)
{
    return computer.keychain.values.contains(QStringLiteral("oauth_refresh_token")) ||
           computer.keychain.values.contains(QStringLiteral("oauth_access_token"));
}

} // namespace

// A therapist signs out while a recording of hers is not yet on the server,
// another therapist uses the same computer, and she comes back: by clicks and
// keys, in the whole program against the stand-in.
class TestSignOutWalk : public QObject
{
    Q_OBJECT

private slots:
    void aPendingRecordingStaysWithItsTherapist()
    {
        RunningProgram program;
        // The recordings of this walk in a folder of its own, not the one
        // the program's other tests share.
        QTemporaryDir folder;
        SessionAudioStore::Options options;
        options.rootPath = folder.filePath(QStringLiteral("session_uploads"));
        options.secureStore = [] { return &core::locator().get<SecureStore>(); };
        options.account = [] { return core::locator().get<AuthService>().activeAccount(); };
        core::locator().replace<SessionAudioStore>(new SessionAudioStore(options));
        QVERIFY(!core::locator().isCreated<TramoUploadQueueService>());
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        DevServer &server = program.server();

        // A recording of hers whose audio the server does not take for now.
        const QString id = runSync(core::locator().get<SesionesApiService>().create(
                                       std::nullopt, std::nullopt, QStringLiteral("Agustina Ferreira"), true, false))
                               .id();
        server.faults().status(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(id).toUtf8(), 500, 1000);
        SessionAudioStore &store = core::locator().get<SessionAudioStore>();
        runSync(store.beginSession(id, std::nullopt, QStringLiteral("Agustina Ferreira"), std::nullopt, true, false,
                                   false, QDateTime::fromMSecsSinceEpoch(testing_support::testClock().nowUtcMs(), Qt::UTC)));
        runSync(store.writeChunk(id, 0, 0, 1000, true, oneSecondOfWav()));
        runSync(store.markFinalized(id, 1, 1));
        TramoUploadQueueService &queue = core::locator().get<TramoUploadQueueService>();
        runSync(queue.recoverPendingSessions());
        QVERIFY2(walk.waitFor([&] { return queue.pendingSessions().size() == 1; }, QStringLiteral("the recording")),
                 qPrintable(walk.why()));

        // "Cerrar sesión" asks first; "Cancelar" keeps her signed in.
        QVERIFY2(signOutFromTheAccountPage(walk), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("Queda guardada y cifrada en esta computadora")), qPrintable(walk.describe()));
        QCOMPARE(walk.focusName(), QStringLiteral("dialog-secondary"));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QCOMPARE(program.currentRoute(), QStringLiteral("/more-view"));
        QVERIFY(core::locator().get<AuthService>().userId());

        // Asked again, she signs out.
        QVERIFY2(walk.click(QStringLiteral("more-logout")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/login-view"); },
                              QStringLiteral("the sign-in page")),
                 qPrintable(walk.why()));
        QVERIFY(!walk.find(QStringLiteral("login-session-ended")));

        // Another therapist on the same computer: nothing of it on her home
        // page, and nothing of it goes out with her account.
        QVERIFY(program.waitForQuiet(300, 10'000));
        server.clearRequests();
        QVERIFY(program.signIn(devdemo::reviewTherapistEmail));
        QVERIFY(program.waitForQuiet(300, 10'000));
        QVERIFY(queue.pendingSessions().isEmpty());
        QVERIFY(!walk.find(QStringLiteral("today-pending-uploads-banner")));
        QVERIFY2(!walk.shows(QStringLiteral("Agustina Ferreira")), qPrintable(walk.describe()));
        QCOMPARE(requestsAbout(server, id), 0);
        // With nothing of hers pending, she signs out at once.
        QVERIFY2(signOutFromTheAccountPage(walk), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/login-view"); },
                              QStringLiteral("the sign-in page")),
                 qPrintable(walk.why()));
        QCOMPARE(requestsAbout(server, id), 0);

        // The first therapist again: the recording goes once and is finished.
        server.faults().clear();
        QVERIFY(program.signIn());
        QVERIFY2(walk.waitFor([&] {
            return !server.requestsTo(QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(id).toUtf8())
                        .isEmpty();
        }, QStringLiteral("the recording finished on the server")),
                 qPrintable(walk.why()));
        QCOMPARE(server.requestsTo(QStringLiteral("/api/app/sesiones/%1/tramo/0").arg(id).toUtf8()).size(), 1);
    }

    // After a sign-out no start signs anyone in without a password, whatever
    // the keyring did or holds. "locked at sign-out": the keyring locks while
    // she is signed in and she dismisses its prompt, so nothing stored can be
    // removed. "locked at start": Halvora starts with the keyring locked and
    // its prompt dismissed, while it holds the session an earlier run kept;
    // she signs in (kept in memory only) and signs out. Either way sign-out
    // reaches the sign-in page and says the stored session stayed, another
    // therapist can sign in on the same computer, and at the next start, the
    // keyring unlocked, the sign-in page opens and the stored session is
    // gone. Once somebody signs in again, her session is kept as usual.
    void noStartAfterASignOutSignsAnyoneIn_data()
    {
        QTest::addColumn<QString>("keyring");
        QTest::newRow("working") << QStringLiteral("working");
        QTest::newRow("locked at sign-out") << QStringLiteral("locked at sign-out");
        QTest::newRow("locked at start, an earlier run's session in it") << QStringLiteral("locked at start");
    }

    void noStartAfterASignOutSignsAnyoneIn()
    {
        QFETCH(QString, keyring);
        const QList<FakeSecureStore::Op> locked{FakeSecureStore::Op::remove, FakeSecureStore::Op::write};
        ThisComputer computer;
        if (keyring == QStringLiteral("locked at start")) {
            {
                RunningProgram earlier(computer);
                QVERIFY(earlier.signIn());
            }
            QVERIFY(computer.keychain.values.contains(QStringLiteral("oauth_refresh_token")));
            computer.keychain.answersNoKey = true;
            computer.keychain.failing = locked;
        }
        const bool leftBehind = keyring != QStringLiteral("working");
        {
            RunningProgram program(computer);
            QCOMPARE(program.currentRoute(), QStringLiteral("/login-view"));
            QVERIFY(program.signIn());
            PersonWalk walk(program.window(), 15'000);
            QVERIFY(computer.keychain.values.contains(QStringLiteral("oauth_refresh_token")));
            if (keyring == QStringLiteral("locked at sign-out"))
                computer.keychain.failing = locked;

            QVERIFY2(signOutFromTheAccountPage(walk), qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/login-view"); },
                                  QStringLiteral("the sign-in page")),
                     qPrintable(walk.why()));
            QVERIFY(!core::locator().get<AuthService>().heldRefreshToken());
            if (leftBehind) {
                QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("No se pudo borrar la sesión guardada en este equipo.")); },
                                      QStringLiteral("the notice of the stored session")),
                         qPrintable(walk.describe()));
                QVERIFY(walk.find(QStringLiteral("login-session-ended")));
                QVERIFY(computer.keychain.values.contains(QStringLiteral("oauth_refresh_token")));
            } else {
                QVERIFY(!walk.find(QStringLiteral("login-session-ended")));
                QVERIFY(!holdsASession(computer));
            }

            // Another therapist on this computer, the keyring as it was; she
            // closes Halvora without signing out.
            QVERIFY(program.waitForQuiet(300, 10'000));
            QVERIFY(program.signIn(devdemo::reviewTherapistEmail));
            QVERIFY(core::locator().get<AuthService>().sessionEmail() ==
                    std::optional<QString>(QString::fromLatin1(devdemo::reviewTherapistEmail)));
            if (!leftBehind)
                return;
        }

        // Halvora starts again with the keyring unlocked: nothing stored
        // signs anyone in (neither the session that was signed out of nor
        // one the keyring kept from before), and it is gone.
        computer.keychain.failing.clear();
        computer.keychain.answersNoKey = false;
        {
            RunningProgram again(computer);
            QCOMPARE(again.currentRoute(), QStringLiteral("/login-view"));
            QVERIFY(!core::locator().get<AuthService>().heldRefreshToken());
            QVERIFY(!holdsASession(computer));
            PersonWalk walk(again.window(), 15'000);
            QVERIFY(!walk.shows(QStringLiteral("No se pudo borrar la sesión guardada")));
            QVERIFY(again.signIn());
        }
        // Signed in again: this session is kept for the next start.
        RunningProgram kept(computer);
        QVERIFY(kept.currentRoute() != QStringLiteral("/login-view"));
        QCOMPARE(core::locator().get<AuthService>().sessionEmail(),
                 std::optional<QString>(QString::fromLatin1(devdemo::therapistEmail)));
    }
};

QTEST_MAIN(TestSignOutWalk)
#include "test_sign_out_walk.moc"
