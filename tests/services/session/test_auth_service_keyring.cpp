// The stored session in the computer's keyring: a computer without one, a
// read that hangs or waits for the unlock prompt, callers left waiting when
// the session closes, a keyring that takes or lets go of nothing, and the
// pair a sign-out could not remove.

#include "auth_service_rig.h"

#include "core/owner_gone.h"
#include "support/log_capture.h"

#include <QTest>

using namespace core;
using testing_support::LogCapture;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

class TestAuthServiceKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { runAsTheProduct(); }

    void cleanup() { forgetTheCaseServices(); }

    // A computer where no keyring can exist (a Linux session without a bus):
    // nothing is asked of it and nothing removed, the session starts signed
    // out and says once why it will not be kept.
    void withoutAKeyringTheSessionStartsSignedOutWithoutAskingIt()
    {
        LogCapture log;
        Session s;
        s.storage.isReachable = false;
        AuthService &auth = s.make();
        QCOMPARE(runSync(auth.ensureSession()), false);
        QVERIFY(!auth.heldRefreshToken());
        QCOMPARE(s.storage.log, QStringList());
        QCOMPARE(log.countStartingWith(QStringLiteral("No stored session to read: this computer has no keyring")), 1);
        QCOMPARE(log.countStartingWith(QStringLiteral("Discarding unreadable stored tokens: ")), 0);
    }

    void aHangingStoredTokenReadStartsSignedOutAndRemovesBothKeys()
    {
        LogCapture log;
        Session s;
        s.storage.values[QStringLiteral("oauth_access_token")] = QStringLiteral("a");
        s.storage.values[QStringLiteral("oauth_refresh_token")] = QStringLiteral("r");
        s.storage.hanging = {FakeSecureStore::Op::read};
        AuthService &auth = s.make();
        auto ensured = start(auth.ensureSession());
        s.time.advance(AuthService::kStorageReadTimeoutMs - 1);
        QVERIFY(!ensured->done);
        s.time.advance(1);
        QVERIFY(spinUntil([&] { return ensured->done; }));
        QCOMPARE(*ensured->value, false);
        QVERIFY(s.storage.values.isEmpty());
        QCOMPARE(s.storage.log.filter(QStringLiteral("remove")),
                 (QStringList{QStringLiteral("remove oauth_access_token"), QStringLiteral("remove oauth_refresh_token")}));
        QCOMPARE(log.countStartingWith(QStringLiteral("Discarding unreadable stored tokens: ")), 1);
    }

    // A keyring locked at the start shows its unlock prompt, and its owner
    // takes longer than the read's time-out to type the password: the stored
    // session opens once it is answered, nothing of it removed.
    void aStoredSessionWaitsForTheKeyringsUnlockPrompt()
    {
        LogCapture log;
        Session s;
        s.make();
        s.signInTherapist();
        const QMap<QString, QString> stored = s.storage.values;
        QCOMPARE(stored.size(), 2);
        s.auth.reset();
        s.storage.log.clear();

        s.storage.unlockPromptShown = true;
        AuthService &auth = s.make();
        auto ensured = start(auth.ensureSession());
        s.time.advance(AuthService::kStorageReadTimeoutMs * 10);
        QCoreApplication::processEvents();
        QVERIFY(!ensured->done);
        QCOMPARE(s.storage.log, QStringList{QStringLiteral("unlock prompt")});
        // What start-up waits for, for the splash to say.
        QVERIFY(auth.waitingForKeyring().value());

        s.storage.answerUnlockPrompt();
        QVERIFY(spinUntil([&] { return ensured->done; }));
        QVERIFY(!auth.waitingForKeyring().value());
        QVERIFY(!ensured->error);
        QCOMPARE(*ensured->value, true);
        QCOMPARE(s.storage.values, stored);
        QVERIFY(s.storage.log.filter(QStringLiteral("remove")).isEmpty());
        QCOMPARE(log.countStartingWith(QStringLiteral("Discarding unreadable stored tokens: ")), 0);
    }

    // The session closes (the window goes, a test tears down) while callers
    // still wait for the stored pair, and the keychain answers only afterwards,
    // with an error. Every caller ends with OwnerGone; none resumes into the
    // closed service, nothing more is asked of the keychain and no request
    // leaves.
    void callersWaitingWhenTheSessionClosesEndWithoutTouchingIt()
    {
        LogCapture log;
        Session s;
        s.storage.failReads = true;
        s.storage.holdReads = true;
        AuthService &auth = s.make();
        auto ensured = start(auth.ensureSession());
        auto token = start(auth.freshAccessToken());
        auto profile = start(auth.myProfile());
        auto request = start(s.api->client().get(QStringLiteral("/api/account/my-profile")));
        QVERIFY(spinUntil([&] { return s.storage.reads == 1; }));
        QCoreApplication::processEvents();
        QVERIFY(!ensured->done && !token->done && !profile->done && !request->done);

        s.auth.reset();
        s.storage.releaseReads();
        QVERIFY(spinUntil([&] { return ensured->done && token->done && profile->done && request->done; }));

        const QString gone = QString::fromUtf8(OwnerGone().what());
        QCOMPARE(failureText<OwnerGone>(ensured->error), gone);
        QCOMPARE(failureText<OwnerGone>(token->error), gone);
        QCOMPARE(failureText<OwnerGone>(profile->error), gone);
        QCOMPARE(failureText<OwnerGone>(request->error), gone);
        QCOMPARE(s.storage.log, QStringList{QStringLiteral("read oauth_access_token")});
        QVERIFY(s.sessionEvents.isEmpty());
        QCOMPARE(log.countStartingWith(QStringLiteral("Discarding unreadable stored tokens: ")), 0);
        QVERIFY(s.server.requestsTo("/api/account/my-profile").isEmpty());
        // The client outlives the session: its requests go out as they are.
        auto later = start(s.api->client().get(QStringLiteral("/api/account/my-profile")));
        QVERIFY(spinUntil([&] { return later->done; }));
        QCOMPARE(s.server.requestsTo("/api/account/my-profile").size(), 1);
        QVERIFY(s.server.requestsTo("/api/account/my-profile").first().header("Authorization").isEmpty());
    }

    void aKeychainThatTakesNothingKeepsTheSessionInMemoryOnly()
    {
        LogCapture log;
        Session s;
        s.storage.failing = {FakeSecureStore::Op::write};
        AuthService &auth = s.make();
        s.signInTherapist();
        QVERIFY(auth.heldRefreshToken());
        QVERIFY(s.storage.values.isEmpty()); // nothing anywhere on disk
        QCOMPARE(s.sessionEvents, QList<bool>{true});
        QCOMPARE(log.countStartingWith(QStringLiteral("Secure storage did not take the session")), 1);
        for (const QString &line : log.lines())
            QVERIFY(!line.contains(*auth.heldAccessToken()) && !line.contains(*auth.heldRefreshToken()));
        QCOMPARE(runSync(auth.myProfile()).userName(), std::optional<QString>(QString::fromLatin1(devdemo::therapistUserName)));
    }

    void aFailedDeleteIsRetriedOnceThenReported()
    {
        Session s;
        AuthService &auth = s.make();
        s.signInTherapist();

        s.storage.failing = {FakeSecureStore::Op::remove};
        s.storage.failuresLeft = 1; // the retry succeeds
        runSync(auth.clearTokens());
        QVERIFY(s.storage.values.isEmpty());

        runSync(auth.setTokens(QStringLiteral("a"), QStringLiteral("r")));
        s.storage.failuresLeft = -1;
        try {
            runSync(auth.clearTokens());
            QFAIL("a session that stays stored must be reported");
        } catch (const SessionStorageError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("No se pudo borrar la sesión guardada en este equipo."));
        }
        QVERIFY(!auth.heldRefreshToken());
        QCOMPARE(s.storage.log.filter(QStringLiteral("remove oauth_refresh_token")).size(), 1 + 2);
    }

    // Signed in, then the keyring locks and its prompt is dismissed: every
    // removal fails. Signing out still ends the session without failing,
    // the sign-in page is told the pair stayed, and that pair signs nobody
    // in again: it is removed at the next chance the keyring gives.
    void aSignOutTheKeyringKeepsEndsAndItsPairNeverSignsInAgain_data()
    {
        QTest::addColumn<QString>("nextChance");
        QTest::addColumn<bool>("keyringStillRefuses");
        QTest::newRow("the next start") << QStringLiteral("start") << false;
        QTest::newRow("the next start, the keyring still refusing, then one more")
            << QStringLiteral("start") << true;
        QTest::newRow("the next sign-in of another account") << QStringLiteral("sign-in") << false;
        QTest::newRow("a refresh that looks for a newer stored pair") << QStringLiteral("refresh") << true;
    }

    void aSignOutTheKeyringKeepsEndsAndItsPairNeverSignsInAgain()
    {
        QFETCH(QString, nextChance);
        QFETCH(bool, keyringStillRefuses);
        Session s;
        AuthService &auth = s.make();
        s.signInTherapist();
        const QMap<QString, QString> ended = s.storage.values;
        QCOMPARE(ended.size(), 2);

        s.storage.failing = {FakeSecureStore::Op::remove};
        LogCapture log;
        auto loggedOut = start(auth.logout());
        QVERIFY(spinUntil([&] { return loggedOut->done; }));
        QVERIFY(!loggedOut->error); // the caller goes on to the sign-in page
        QVERIFY(!auth.heldRefreshToken());
        QVERIFY(auth.storedSessionLeftBehind());
        QCOMPARE(s.storage.values, ended); // still in the keyring
        QCOMPARE(s.sessionEvents.last(), false);
        // Only a mark outside the keyring, never the tokens.
        const QString note = s.preferences.values.value(QString::fromLatin1(AbandonedStoredSession::kPreferenceKey));
        QVERIFY(!note.isEmpty());
        for (const QString &token : ended)
            QVERIFY(!note.contains(token));

        if (nextChance == QStringLiteral("sign-in")) {
            // Another therapist signs in on this computer: her pair is written
            // over the ended one.
            s.storage.failing.clear();
            runSync(auth.loginWithPassword(QString::fromLatin1(devdemo::patientEmail),
                                           QString::fromLatin1(devdemo::password)));
            QVERIFY(!auth.storedSessionLeftBehind());
            QCOMPARE(s.storage.values.value(QStringLiteral("oauth_refresh_token")), *auth.heldRefreshToken());
            QVERIFY(s.preferences.values.value(QString::fromLatin1(AbandonedStoredSession::kPreferenceKey)).isEmpty());
            AuthService &next = s.make();
            runSync(next.tokensLoaded());
            QCOMPARE(next.userId(), std::optional<QString>(QString::fromLatin1(devdemo::patientId)));
            return;
        }
        if (nextChance == QStringLiteral("refresh")) {
            // Another account signed in while the keyring took nothing; its
            // refresh is refused as already redeemed, which makes the service
            // look for a newer stored pair: the ended one is not taken up.
            s.storage.failing = {FakeSecureStore::Op::remove, FakeSecureStore::Op::write};
            s.server.setTokenLifetimeSeconds(30);
            runSync(auth.loginWithPassword(QString::fromLatin1(devdemo::patientEmail),
                                           QString::fromLatin1(devdemo::password)));
            QCOMPARE(s.storage.values, ended);
            s.server.faults().answerNext(
                "/connect/token",
                DevReply::json(400, nlohmann::ordered_json{
                                        {"error", "invalid_grant"},
                                        {"error_description", "The specified refresh token has already been redeemed."}}));
            auto checked = start(auth.ensureSession());
            QVERIFY(spinUntil([&] { return checked->done; }));
            // Its own pair could not be removed either: the session ends all
            // the same, and the sign-in page says what stayed.
            QVERIFY(!checked->error);
            QCOMPARE(*checked->value, false);
            QVERIFY(auth.storedSessionLeftBehind());
            QVERIFY(!auth.heldRefreshToken());
            QCOMPARE(s.storage.values, ended);
            // Neither pair signs in at the next start.
            s.storage.failing.clear();
            AuthService &next = s.make();
            runSync(next.tokensLoaded());
            QVERIFY(!next.heldRefreshToken());
            QVERIFY(s.storage.values.isEmpty());
            return;
        }

        // The next start, with the keyring unlocked again (or still refusing
        // to let go): it starts signed out either way.
        s.storage.failing = keyringStillRefuses ? QList<FakeSecureStore::Op>{FakeSecureStore::Op::remove}
                                                : QList<FakeSecureStore::Op>{};
        AuthService &next = s.make();
        runSync(next.tokensLoaded());
        QVERIFY(!next.heldRefreshToken());
        QVERIFY(!next.userId());
        QVERIFY(!next.storedSessionLeftBehind()); // a new run says nothing of it
        QCOMPARE(runSync(next.ensureSession()), false);
        if (keyringStillRefuses) {
            QCOMPARE(s.storage.values, ended);
            s.storage.failing.clear();
            AuthService &third = s.make();
            runSync(third.tokensLoaded());
            QVERIFY(!third.heldRefreshToken());
        }
        QVERIFY(s.storage.values.isEmpty());
        // Once gone, a start finds an empty keyring like any other.
        AuthService &later = s.make();
        runSync(later.tokensLoaded());
        QVERIFY(!later.heldRefreshToken());
    }

    // Every way a session ends, with every answer the keyring can give: the
    // account's work hears of the end once, while the pair is still held,
    // with its reason; the end itself never fails (the sign-in page says
    // what stayed); and no later start signs anyone in without a password,
    // whatever the keyring did or holds, until somebody signs in again.
    void noStartAfterASessionEndedSignsAnyoneIn_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("keyring");
        const QStringList ends{QStringLiteral("sign-out"), QStringLiteral("deletion"), QStringLiteral("refused"),
                               QStringLiteral("refused at start")};
        // "working": takes and lets go of everything. "locked at the end":
        // it took the session at the sign-in, then locked, its prompt
        // dismissed. "locked at start": locked from the start with an
        // earlier run's session in it, its prompt dismissed: it answers as
        // an empty keyring does, or fails every read, and takes nothing.
        const QStringList keyrings{QStringLiteral("working"), QStringLiteral("locked at the end"),
                                   QStringLiteral("locked at start, answering empty"),
                                   QStringLiteral("locked at start, failing reads")};
        for (const QString &end : ends)
            for (const QString &keyring : keyrings) {
                // A start that cannot read the keyring has no session to refuse.
                if (end == QStringLiteral("refused at start") && keyring.startsWith(QStringLiteral("locked at start")))
                    continue;
                QTest::newRow(qPrintable(end + QStringLiteral(", keyring ") + keyring)) << end << keyring;
            }
    }

    void noStartAfterASessionEndedSignsAnyoneIn()
    {
        QFETCH(QString, end);
        QFETCH(QString, keyring);
        Session s;
        s.server.setTokenLifetimeSeconds(30); // every access token is due for a refresh
        const bool lockedAtStart = keyring.startsWith(QStringLiteral("locked at start"));
        if (lockedAtStart) {
            // An earlier run kept another account's session here.
            s.make();
            runSync(s.auth->loginWithPassword(QString::fromLatin1(devdemo::reviewTherapistEmail),
                                              QString::fromLatin1(devdemo::password)));
            QCOMPARE(s.storage.values.size(), 2);
            s.auth.reset();
            s.storage.failing = {FakeSecureStore::Op::write, FakeSecureStore::Op::remove};
            if (keyring == QStringLiteral("locked at start, answering empty"))
                s.storage.answersNoKey = true;
            else
                s.storage.failReads = true;
        }
        const QMap<QString, QString> before = s.storage.values;
        AuthService *auth = &s.make();
        runSync(auth->tokensLoaded());
        QVERIFY(!auth->heldRefreshToken());
        s.signInTherapist();
        QCOMPARE(auth->userId(), std::optional<QString>(QString::fromLatin1(devdemo::therapistId)));
        if (lockedAtStart)
            QCOMPARE(s.storage.values, before); // kept in memory only
        if (end == QStringLiteral("refused at start")) {
            s.auth.reset();
            auth = &s.make();
            runSync(auth->tokensLoaded());
            QCOMPARE(auth->userId(), std::optional<QString>(QString::fromLatin1(devdemo::therapistId)));
        }
        if (keyring == QStringLiteral("locked at the end"))
            s.storage.failing = {FakeSecureStore::Op::remove, FakeSecureStore::Op::write};

        QList<std::pair<AuthService::SessionEnd, QString>> heard;
        bool heldWhileTold = true;
        auth->addSessionEndingListener([&, auth](AuthService::SessionEnd reason, const QString &userId) {
            heard.append({reason, userId});
            heldWhileTold = heldWhileTold && auth->heldRefreshToken().has_value();
        });
        const bool refused = end.startsWith(QStringLiteral("refused"));
        if (refused)
            s.server.faults().answerNext("/connect/token",
                                         DevReply::json(400, nlohmann::ordered_json{{"error", "invalid_grant"}}));
        if (end == QStringLiteral("sign-out")) {
            runSync(auth->logout());
        } else if (end == QStringLiteral("deletion")) {
            QVERIFY(runSync(auth->deleteAccount()));
            QCOMPARE(s.server.requestsTo("/api/app/cuenta/eliminar-mi-cuenta").size(), 1);
        } else if (end == QStringLiteral("refused")) {
            auto profile = start(auth->myProfile());
            QVERIFY(spinUntil([&] { return profile->done; }));
            QVERIFY(spinUntil([&] { return s.shown == QStringList{QStringLiteral("/login-view")}; }));
        } else {
            QCOMPARE(runSync(auth->ensureSession()), false);
            QVERIFY(s.shown.isEmpty()); // the start shows the sign-in page itself
        }
        const auto reason = refused ? AuthService::SessionEnd::refused : AuthService::SessionEnd::signedOut;
        QCOMPARE(heard.size(), 1);
        QVERIFY(heard.first().first == reason);
        QCOMPARE(heard.first().second, QString::fromLatin1(devdemo::therapistId));
        QVERIFY(heldWhileTold);
        QVERIFY(auth->lastSessionEnd() && auth->lastSessionEnd()->reason == reason);
        QVERIFY(!auth->heldRefreshToken());
        QCOMPARE(s.sessionEvents.last(), false);
        QCOMPARE(auth->storedSessionLeftBehind(), keyring != QStringLiteral("working"));
        QVERIFY(!s.storage.values.isEmpty() || keyring == QStringLiteral("working"));

        // The next start, the keyring unlocked: nobody is signed in, and
        // what the keyring held is gone.
        s.storage.failing.clear();
        s.storage.answersNoKey = false;
        s.storage.failReads = false;
        AuthService &next = s.make();
        runSync(next.tokensLoaded());
        QVERIFY(!next.heldRefreshToken());
        QVERIFY(!next.userId());
        QCOMPARE(runSync(next.ensureSession()), false);
        QVERIFY(s.storage.values.isEmpty());

        // Somebody signs in: her session is kept and the start after opens it.
        runSync(next.loginWithPassword(QString::fromLatin1(devdemo::patientEmail), QString::fromLatin1(devdemo::password)));
        s.server.setTokenLifetimeSeconds(3600);
        AuthService &after = s.make();
        QCOMPARE(runSync(after.ensureSession()), true);
        QCOMPARE(after.userId(), std::optional<QString>(QString::fromLatin1(devdemo::patientId)));
    }

    // What the keyring answered when the session's pair was written is what
    // the next start goes by. A pair it refused, or did not take in time
    // (the keyring locked mid-session, then a renewal), is noted outside
    // it: that start sends nothing of the older pair the keyring still
    // holds (the service would refuse it, and the page would blame the
    // service), removes it, and says this computer did not keep the
    // session; the start after says nothing more. A write that lands late
    // takes the note back, and its pair opens the next start.
    void whatTheKeyringTookDecidesTheNextStart_data()
    {
        QTest::addColumn<QString>("keyring");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a renewal it refused") << QStringLiteral("refused renewal") << false;
        QTest::newRow("a renewal it never answered") << QStringLiteral("silent renewal") << false;
        QTest::newRow("a sign-in it refused") << QStringLiteral("refused sign-in") << false;
        QTest::newRow("a renewal it took late, after the wait") << QStringLiteral("late renewal") << true;
        QTest::newRow("a renewal it took") << QStringLiteral("working") << true;
    }

    void whatTheKeyringTookDecidesTheNextStart()
    {
        QFETCH(QString, keyring);
        QFETCH(bool, kept);
        LogCapture log;
        Session s;
        s.server.setTokenLifetimeSeconds(30); // every access token is due for a refresh
        AuthService &auth = s.make();
        if (keyring == QStringLiteral("refused sign-in"))
            s.storage.failing = {FakeSecureStore::Op::write};
        s.signInTherapist();
        const QString account = *auth.userId();
        if (keyring == QStringLiteral("refused renewal"))
            s.storage.failing = {FakeSecureStore::Op::write};
        else if (keyring == QStringLiteral("silent renewal"))
            s.storage.hanging = {FakeSecureStore::Op::write};
        else if (keyring == QStringLiteral("late renewal"))
            s.storage.latencyMs = AuthService::kStorageWriteTimeoutMs * 3;
        if (keyring != QStringLiteral("refused sign-in")) {
            // The renewal: the service hands out a new pair, the old one is spent.
            const QString before = *auth.heldRefreshToken();
            auto renewed = start(auth.ensureSession());
            // The clock moves only toward the keyring's write limit, never
            // toward the request's own time-outs: the renewal's answer comes
            // in real time, and on a busy machine a clock moved on without
            // waiting for it would time the request out first.
            QVERIFY(spinUntil([&] {
                const qint64 due = s.time.nextDue();
                if (due >= 0 && due - s.time.now() <= 2 * AuthService::kStorageWriteTimeoutMs)
                    s.time.advance(100);
                return renewed->done;
            }));
            QVERIFY(*renewed->value);
            QVERIFY(*auth.heldRefreshToken() != before);
            if (keyring == QStringLiteral("late renewal"))
                QVERIFY(spinUntil([&] {
                    s.time.advance(100);
                    return s.storage.values.value(QStringLiteral("oauth_access_token")) == *auth.heldAccessToken();
                }));
        }
        QCOMPARE(log.countStartingWith(QStringLiteral("Secure storage did not take the session")),
                 keyring == QStringLiteral("working") ? 0 : 1);
        const QString note = s.preferences.values.value(QString::fromLatin1(AbandonedStoredSession::kPreferenceKey));
        QCOMPARE(note, kept ? QString() : QString::fromLatin1(AbandonedStoredSession::kNotKeptValue));

        // Halvora closes without a sign-out and starts again, the keyring fine.
        s.storage.failing.clear();
        s.storage.hanging.clear();
        s.storage.latencyMs = 0;
        const int refreshes = s.refreshCount();
        s.server.setTokenLifetimeSeconds(3600);
        AuthService &next = s.make();
        const bool signedIn = runSync(next.ensureSession());
        QCOMPARE(signedIn, kept);
        QCOMPARE(next.storedSessionNotKept(), !kept);
        QVERIFY(!next.lastSessionEnd()); // nothing was refused
        if (kept) {
            QCOMPARE(next.userId(), std::optional<QString>(account));
            return;
        }
        QCOMPARE(s.refreshCount(), refreshes); // the older pair never went out
        QVERIFY(s.storage.values.isEmpty());
        QVERIFY(s.shown.isEmpty());
        // Said once: the start after has nothing to say, and signs nobody in.
        AuthService &third = s.make();
        QCOMPARE(runSync(third.ensureSession()), false);
        QVERIFY(!third.storedSessionNotKept());
        // A sign-in whose pair the keyring takes opens the start after it.
        s.signInTherapist();
        QVERIFY(!s.auth->storedSessionNotKept());
        AuthService &fourth = s.make();
        QCOMPARE(runSync(fourth.ensureSession()), true);
        QVERIFY(!fourth.storedSessionNotKept());
    }

    // A sign-out whose removal fails tells of a pair left in the keyring
    // only when one may be there: the keyring took this session's pair, held
    // one at the start, or could not tell what it held. A session bus with
    // no keyring service, or a keyring that refused every write and held
    // nothing at the start, stored nothing: the sign-out ends plainly.
    void aSignOutTellsOfAPairLeftOnlyWhenOneWasStored_data()
    {
        QTest::addColumn<QString>("keyring");
        QTest::addColumn<bool>("leftBehind");
        QTest::newRow("no keyring service on the bus") << QStringLiteral("no service") << false;
        QTest::newRow("no session bus") << QStringLiteral("no bus") << false;
        QTest::newRow("empty at the start, refusing every write and removal") << QStringLiteral("refusing") << false;
        QTest::newRow("took the sign-in, then refused the removal") << QStringLiteral("took") << true;
        QTest::newRow("held a pair at the start, then refused everything") << QStringLiteral("held") << true;
        QTest::newRow("locked at the start, then refused everything") << QStringLiteral("locked") << true;
    }

    void aSignOutTellsOfAPairLeftOnlyWhenOneWasStored()
    {
        QFETCH(QString, keyring);
        QFETCH(bool, leftBehind);
        Session s;
        const QList<FakeSecureStore::Op> refusing{FakeSecureStore::Op::write, FakeSecureStore::Op::remove};
        if (keyring == QStringLiteral("held") || keyring == QStringLiteral("locked")) {
            // An earlier run kept another account's session here.
            s.make();
            runSync(s.auth->loginWithPassword(QString::fromLatin1(devdemo::reviewTherapistEmail),
                                              QString::fromLatin1(devdemo::password)));
            s.auth.reset();
        }
        // Without a bus every job fails as it does without a keyring service.
        s.storage.noKeyringService = keyring == QStringLiteral("no service") || keyring == QStringLiteral("no bus");
        s.storage.isReachable = keyring != QStringLiteral("no bus");
        s.storage.answersNoKey = keyring == QStringLiteral("locked");
        if (keyring == QStringLiteral("refusing") || keyring == QStringLiteral("locked"))
            s.storage.failing = refusing;
        AuthService &auth = s.make();
        runSync(auth.tokensLoaded());
        if (keyring == QStringLiteral("held"))
            s.storage.failing = refusing;
        s.signInTherapist();
        QVERIFY(auth.heldRefreshToken());
        if (keyring == QStringLiteral("took"))
            s.storage.failing = refusing;

        auto signedOut = start(auth.logout());
        QVERIFY(spinUntil([&] { return signedOut->done; }));
        QVERIFY(!signedOut->error);
        QVERIFY(!auth.heldRefreshToken());
        QCOMPARE(auth.storedSessionLeftBehind(), leftBehind);
        // Straight to clearTokens (an invalid grant): it fails only for a
        // pair that may stay, the keyring answering writes as before.
        const bool tookWrites = keyring == QStringLiteral("took") || keyring == QStringLiteral("held");
        if (tookWrites)
            s.storage.failing.clear();
        runSync(auth.setTokens(QStringLiteral("a"), QStringLiteral("r")));
        if (tookWrites)
            s.storage.failing = {FakeSecureStore::Op::remove};
        auto cleared = start(auth.clearTokens());
        QVERIFY(spinUntil([&] { return cleared->done; }));
        QCOMPARE(cleared->error != nullptr, leftBehind);
    }

    // The mark of an ended session outlives the run in the preferences and
    // names nothing of the session; preferences that cannot be read or
    // written leave it to this run (the keyring is all a start can go by).
    void theMarkOfAnEndedSessionHoldsNothingOfIt()
    {
        Session s;
        AuthService &auth = s.make();
        s.signInTherapist();
        const QMap<QString, QString> ended = s.storage.values;
        s.storage.failing = {FakeSecureStore::Op::remove};
        runSync(auth.logout());
        const QString mark = s.preferences.values.value(QString::fromLatin1(AbandonedStoredSession::kPreferenceKey));
        QCOMPARE(mark, QString::fromLatin1(AbandonedStoredSession::kEndedValue));
        for (const QString &token : ended)
            QVERIFY(!mark.contains(token));
        // A note an earlier version kept (digests of the pairs left behind)
        // counts as the mark.
        s.preferences.values.insert(QString::fromLatin1(AbandonedStoredSession::kPreferenceKey),
                                    QStringLiteral("0a1b2c 3d4e5f"));
        s.storage.failing.clear();
        AuthService &next = s.make();
        runSync(next.tokensLoaded());
        QVERIFY(!next.heldRefreshToken());
        QVERIFY(s.storage.values.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAuthServiceKeyring)
#include "test_auth_service_keyring.moc"
