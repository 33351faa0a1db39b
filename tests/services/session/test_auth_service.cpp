#include "config/flavor.h"
#include "core/navigation_service.h"
#include "core/owner_gone.h"
#include "core/promise.h"
#include "core/service_locator.h"
#include "dev_server.h"
#include "fakes/fake_firebase_auth.h"
#include "fakes/fake_preferences.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_store.h"
#include "fakes/fake_transport.h"
#include "firebase/firebase_app.h"
#include "platform/network_transport.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/chat/chat_draft_store.h"
#include "services/chat/chat_session_service.h"
#include "services/account/push_notification_service.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QTest>

using namespace core;
using testing_support::LogCapture;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {

QString craftedToken(const Json &claims)
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(QByteArray::fromStdString(claims.dump())
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".c2ln");
}

template<typename E>
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("<another error>");
    }
}

// The application against the stand-in back-end over loopback, on virtual time.
struct Session {
    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport transport{time};
    std::unique_ptr<ApiService> api;
    FakeSecureStore storage{&time};
    // The program's preferences, which outlive a run as the keyring does.
    FakePreferences preferences;
    QStringList shown;
    QList<bool> sessionEvents;
    std::unique_ptr<AuthService> auth;

    Session()
    {
        server.listen();
        server.setClock([this] { return time.nowUtcMs(); });
        api = std::make_unique<ApiService>(server.baseUrl(), transport, time, time);
    }

    AuthService &make()
    {
        AuthService::Dependencies deps;
        deps.api = api.get();
        deps.storage = &storage;
        deps.scheduler = &time;
        deps.clock = &time;
        deps.clearStackAndShow = [this](const QString &path) { shown.append(path); };
        deps.preferences = &preferences;
        auth = std::make_unique<AuthService>(deps);
        auth->sessionListener = [this](bool hasSession) { sessionEvents.append(hasSession); };
        return *auth;
    }

    void signInTherapist()
    {
        runSync(auth->loginWithPassword(QString::fromLatin1(devdemo::therapistEmail), QString::fromLatin1(devdemo::password)));
    }

    int refreshCount() const
    {
        int n = 0;
        for (const DevRequest &r : server.requestsTo("/connect/token"))
            if (r.formValue(QStringLiteral("grant_type")) == QStringLiteral("refresh_token"))
                ++n;
        return n;
    }
};

class FakeChatSession final : public ChatSessionService
{
public:
    QStringList *calls = nullptr;
    bool hangOnStop = false;
    Task<> start() override
    {
        calls->append(QStringLiteral("chat.start"));
        co_return;
    }
    Task<> stop() override
    {
        calls->append(QStringLiteral("chat.stop"));
        if (hangOnStop) {
            VoidPromise never;
            co_await never.wait();
        }
    }
};

class FakePush final : public PushNotificationService
{
public:
    QStringList *calls = nullptr;
    Task<> unregisterDevice() override
    {
        calls->append(QStringLiteral("push.unregisterDevice"));
        throw std::runtime_error("push is down");
        co_return;
    }
};

class FakeBookingFlow final : public BookingFlowService
{
public:
    QStringList *calls = nullptr;
    void clearSessionState() override { calls->append(QStringLiteral("bookingFlow.clearSessionState")); }
};

} // namespace

class TestAuthService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!F::isSet())
            F::setAppFlavor(Flavor::prod);
    }

    void cleanup()
    {
        locator().reset();
        FirebaseApp::deleteAllForTests();
    }

    void theProductSessionTakesItsServicesFromTheLocator()
    {
        FakeScheduler time;
        auto *wire = new FakeTransport(&time);
        auto *storage = new FakeSecureStore;
        storage->values[QStringLiteral("oauth_refresh_token")] = QStringLiteral("stored-refresh");
        locator().replace<SecureStore>(storage);
        locator().replace<NavigationService>(new NavigationService);
        locator().replace<ApiService>(new ApiService(QUrl(QStringLiteral("http://127.0.0.1:9/")), *wire, time, time));
        {
            AuthService auth;
            QCOMPARE(locator().get<ApiService>().client().interceptorCount(), 3);
            QCOMPARE(locator().get<ApiService>().tokenClient().interceptorCount(), 2);
            runSync(auth.tokensLoaded());
            QCOMPARE(auth.heldRefreshToken(), std::optional<QString>(QStringLiteral("stored-refresh")));
            QCOMPARE(storage->log, (QStringList{"read oauth_access_token", "read oauth_refresh_token"}));
        }
        locator().reset();
        delete wire;
    }

    void passwordSignInSendsTheFormInOrderAndStoresRefreshFirst()
    {
        Session s;
        DevUser user;
        user.id = QStringLiteral("u-plus");
        user.userName = QStringLiteral("ana");
        user.email = QStringLiteral("ana@example.uy");
        user.password = QStringLiteral("p+ss w&rd=%");
        user.roles = QStringList{QStringLiteral("terapeuta")};
        s.server.store().addUser(user);
        AuthService &auth = s.make();

        runSync(auth.loginWithPassword(user.email, user.password));

        const DevRequest sent = s.server.requestsTo("/connect/token").last();
        const DevRequest::Pairs expected{
            {QStringLiteral("client_id"), QStringLiteral("Mivano_App")},
            {QStringLiteral("grant_type"), QStringLiteral("password")},
            {QStringLiteral("username"), user.email},
            {QStringLiteral("password"), QStringLiteral("p+ss w&rd=%")}, // "+" survives the form encoding
            {QStringLiteral("scope"), QStringLiteral("openid offline_access email profile roles Mivano")},
            {QStringLiteral("client_platform"), QStringLiteral("mobile")},
        };
        QCOMPARE(sent.form, expected);
        QVERIFY(!sent.hasHeader("Authorization"));
        QCOMPARE(auth.userId(), std::optional<QString>(QStringLiteral("u-plus")));
        QCOMPARE(s.storage.log.filter(QStringLiteral("write")),
                 (QStringList{QStringLiteral("write oauth_refresh_token"), QStringLiteral("write oauth_access_token")}));
        QCOMPARE(s.storage.values.value(QStringLiteral("oauth_access_token")), *auth.heldAccessToken());
        QCOMPARE(s.sessionEvents, QList<bool>{true});
    }

    void authenticatedRequestsCarryTheFixedHeadersThenTheBearer()
    {
        Session s;
        AuthService &auth = s.make();
        s.signInTherapist();
        const models::UserProfileDto profile = runSync(auth.myProfile());
        QCOMPARE(profile.email(), std::optional<QString>(QString::fromLatin1(devdemo::therapistEmail)));

        const DevRequest sent = s.server.requestsTo("/api/account/my-profile").last();
        QStringList ours;
        for (const auto &[name, value] : sent.headers) {
            const QString lower = QString::fromLatin1(name).toLower();
            if (lower == "accept-language" || lower == "x-client-platform" || lower == "ngrok-skip-browser-warning"
                || lower == "authorization")
                ours.append(lower);
        }
        QCOMPARE(ours, (QStringList{"accept-language", "x-client-platform", "ngrok-skip-browser-warning", "authorization"}));
        QCOMPARE(sent.header("Authorization"), "Bearer " + auth.heldAccessToken()->toUtf8());
    }

    void fiftyConcurrentRequestsWithAnExpiringTokenShareOneRefresh()
    {
        Session s;
        AuthService &auth = s.make();
        s.server.setTokenLifetimeSeconds(30); // inside the 60 s margin: expiring at once
        s.signInTherapist();
        const QString oldAccess = *auth.heldAccessToken();
        s.server.setTokenLifetimeSeconds(3600);

        QList<std::shared_ptr<testing_support::Outcome<HttpResponse>>> calls;
        for (int i = 0; i < 50; ++i)
            calls.append(start(s.api->client().get(QStringLiteral("/api/account/my-profile"))));
        QVERIFY(spinUntil([&] { return std::all_of(calls.begin(), calls.end(), [](const auto &c) { return c->done; }); }));

        QCOMPARE(s.refreshCount(), 1);
        const QString newAccess = *auth.heldAccessToken();
        QVERIFY(newAccess != oldAccess);
        for (const auto &call : calls)
            QVERIFY(!call->error);
        const QList<DevRequest> profiles = s.server.requestsTo("/api/account/my-profile");
        QCOMPARE(profiles.size(), 50);
        for (const DevRequest &r : profiles)
            QCOMPARE(r.header("Authorization"), "Bearer " + newAccess.toUtf8());
    }

    void accessTokenExpiryUsesItsOwnClaimsWithAMinuteOfMargin_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("expiring");
        const qint64 now = FakeScheduler().nowUtcMs() / 1000;
        QTest::newRow("61 s ahead") << craftedToken(Json{{"exp", now + 61}}) << false;
        QTest::newRow("59 s ahead") << craftedToken(Json{{"exp", now + 59}}) << true;
        QTest::newRow("fraction cut off") << craftedToken(Json{{"exp", double(now + 60) + 0.9}}) << false;
        QTest::newRow("exp as text") << craftedToken(Json{{"exp", std::to_string(now + 3600)}}) << true;
        QTest::newRow("no exp") << craftedToken(Json{{"sub", "x"}}) << true;
        QTest::newRow("two parts") << QStringLiteral("abc.def") << true;
        QTest::newRow("payload not JSON")
            << QStringLiteral("a.") + QString::fromLatin1(QByteArray("nope").toBase64(QByteArray::Base64UrlEncoding)) + ".c"
            << true;
        QTest::newRow("payload a list") << craftedToken(Json::array({1, 2})) << true;
        QTest::newRow("empty") << QString() << true;
    }
    void accessTokenExpiryUsesItsOwnClaimsWithAMinuteOfMargin()
    {
        QFETCH(QString, token);
        QFETCH(bool, expiring);
        Session s;
        AuthService &auth = s.make();
        runSync(auth.setTokens(token, QStringLiteral("r")));
        QCOMPARE(auth._isAccessTokenExpiringSoon(), expiring);
    }

    void sessionQueriesReadTheClaims()
    {
        Session s;
        AuthService &auth = s.make();
        runSync(auth.setTokens(craftedToken(Json{{"sub", "u1"}, {"email", "  ana@x.uy "}, {"role", Json::array({"paciente", "x"})}}),
                               QStringLiteral("r")));
        QCOMPARE(auth.userId(), std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(auth.sessionEmail(), std::optional<QString>(QStringLiteral("ana@x.uy")));
        QVERIFY(auth.isPatientSession());
        QVERIFY(!auth._accessTokenHasTherapistRole());
        runSync(auth.setTokens(craftedToken(Json{{"sub", ""}, {"email", "   "}, {"role", "terapeuta"}}), QStringLiteral("r")));
        QVERIFY(!auth.userId());
        QVERIFY(!auth.sessionEmail());
        QVERIFY(auth._accessTokenHasTherapistRole());
        QVERIFY(!auth.isPatientSession());
        // A token without readable claims answers nothing.
        runSync(auth.setTokens(QStringLiteral("not-a-token"), QStringLiteral("r")));
        QVERIFY(!auth.userId());
        QVERIFY(!auth._accessTokenHasTherapistRole());
    }

    void anExpiredTokenIsRepairedOnceAndNotTwice()
    {
        Session s;
        AuthService &auth = s.make();
        s.signInTherapist();

        s.server.faults().rejectTokenOnce("/api/account/my-profile", 1);
        runSync(auth.myProfile());
        QCOMPARE(s.refreshCount(), 1);
        QCOMPARE(s.server.requestsTo("/api/account/my-profile").size(), 2);
        QCOMPARE(s.server.requestsTo("/api/account/my-profile").last().header("Authorization"),
                 "Bearer " + auth.heldAccessToken()->toUtf8());

        // Refused again with the token just issued: the request is not sent
        // a third time, and the session ends as after a refused refresh, once,
        // with the way to sign in again. Its caller learns that the request
        // went with the session (nothing for a page to show, such as advice
        // to sign out).
        s.server.clearRequests();
        s.server.faults().rejectTokenOnce("/api/account/my-profile", 2);
        try {
            runSync(auth.myProfile());
            QFAIL("the second 401 must reach the caller");
        } catch (const HttpFailure &failure) {
            QVERIFY2(failure.kind() == HttpFailureKind::cancel, qPrintable(httpFailureKindName(failure.kind())));
            QVERIFY(core::isCancelledFailure(std::current_exception()));
        }
        QCOMPARE(s.refreshCount(), 1);
        QCOMPARE(s.server.requestsTo("/api/account/my-profile").size(), 2);
        QVERIFY(spinUntil([&] { return !s.shown.isEmpty(); }));
        QCOMPARE(s.shown, QStringList{QStringLiteral("/login-view")});
        QVERIFY(!auth.heldRefreshToken());
        QVERIFY(s.storage.values.isEmpty());
        QCOMPARE(auth.lastSessionEnd()->reason, AuthService::SessionEnd::refused);
    }

    void a401WithoutTheInvalidTokenChallengeIsNotRepaired_data()
    {
        QTest::addColumn<QByteArray>("challenge");
        QTest::newRow("no header") << QByteArray();
        QTest::newRow("another error") << QByteArray("Bearer error=\"insufficient_scope\"");
        QTest::newRow("basic") << QByteArray("Basic realm=\"x\", error=\"invalid_token\"");
    }
    void a401WithoutTheInvalidTokenChallengeIsNotRepaired()
    {
        QFETCH(QByteArray, challenge);
        Session s;
        AuthService &auth = s.make();
        s.signInTherapist();
        DevReply refusal = DevReply::empty(401);
        if (!challenge.isEmpty())
            refusal.withHeader("WWW-Authenticate", challenge);
        s.server.faults().answerNext("/api/account/my-profile", refusal);
        QVERIFY_THROWS_EXCEPTION(HttpFailure, runSync(auth.myProfile()));
        QCOMPARE(s.refreshCount(), 0);
    }

    void anInvalidGrantClearsStorageAndShowsTheLoginScreen()
    {
        Session s;
        AuthService &auth = s.make();
        s.server.setTokenLifetimeSeconds(30);
        s.signInTherapist();
        s.server.revokeRefreshTokens();

        QList<std::shared_ptr<testing_support::Outcome<HttpResponse>>> calls;
        for (int i = 0; i < 5; ++i)
            calls.append(start(s.api->client().get(QStringLiteral("/api/account/my-profile"))));
        QVERIFY(spinUntil([&] { return std::all_of(calls.begin(), calls.end(), [](const auto &c) { return c->done; }); }));
        QVERIFY(spinUntil([&] { return !s.shown.isEmpty(); }));

        QCOMPARE(s.refreshCount(), 1);
        QVERIFY(!auth.heldRefreshToken());
        QVERIFY(!auth.heldAccessToken());
        QVERIFY(s.storage.values.isEmpty());
        QCOMPARE(s.shown, QStringList{QStringLiteral("/login-view")}); // once, not once per request
        QCOMPARE(s.sessionEvents, (QList<bool>{true, false}));
        // The requests went on without a bearer and were refused.
        for (const DevRequest &r : s.server.requestsTo("/api/account/my-profile"))
            QVERIFY(!r.hasHeader("Authorization"));
    }

    void aRefreshTokenAlreadyRedeemedByAnotherRefreshAdoptsTheStoredPair()
    {
        Session s;
        AuthService &auth = s.make();
        s.server.setTokenLifetimeSeconds(30);
        s.signInTherapist();
        const QString used = *auth.heldRefreshToken();
        s.server.setTokenLifetimeSeconds(3600);

        // Another refresh (another window of the same account) redeemed it and stored a newer pair.
        const HttpResponse newer = runSync(s.api->tokenClient().post(
            QStringLiteral("/connect/token"),
            HttpForm{{{QStringLiteral("client_id"), QStringLiteral("Mivano_App")},
                      {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                      {QStringLiteral("refresh_token"), used}}}));
        const QString storedAccess = QString::fromStdString(newer.body->toJson().at("access_token").get<std::string>());
        const QString storedRefresh = QString::fromStdString(newer.body->toJson().at("refresh_token").get<std::string>());
        s.storage.values[QStringLiteral("oauth_access_token")] = storedAccess;
        s.storage.values[QStringLiteral("oauth_refresh_token")] = storedRefresh;
        s.storage.log.clear();

        QCOMPARE(runSync(auth.freshAccessToken()), std::optional<QString>(storedAccess));
        QCOMPARE(auth.heldRefreshToken(), std::optional<QString>(storedRefresh));
        QVERIFY(s.shown.isEmpty());
        QVERIFY(s.storage.log.filter(QStringLiteral("write")).isEmpty()); // adopted, not written again
        QVERIFY(runSync(auth.ensureSession()));
    }

    void transientRefreshFailuresKeepTheSession_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("server error") << 0;
        QTest::newRow("reply without access token") << 1;
        QTest::newRow("token endpoint does not answer") << 2;
    }
    void transientRefreshFailuresKeepTheSession()
    {
        QFETCH(int, failure);
        Session s;
        AuthService &auth = s.make();
        s.server.setTokenLifetimeSeconds(30);
        s.signInTherapist();
        const QString oldAccess = *auth.heldAccessToken();
        s.server.setTokenLifetimeSeconds(3600);
        if (failure == 0)
            s.server.faults().answerNext("/connect/token", DevReply::error(500, QStringLiteral("Falla interna")));
        else if (failure == 1)
            s.server.faults().answerNext("/connect/token", DevReply::json(nlohmann::ordered_json{{"token_type", "Bearer"}}));
        else
            s.server.faults().hold("/connect/token");

        // A request and the start-up check meet the same failing refresh.
        auto ensured = start(auth.ensureSession());
        auto request = start(s.api->client().get(QStringLiteral("/api/account/my-profile")));
        if (failure == 2) {
            // The token client now has limits of its own: a stalled refresh ends
            // as a receive time-out instead of holding every request.
            QVERIFY(spinUntil([&] { return s.server.heldCount() == 1; }));
            // The refresh went out: its receive limit is the next timer due.
            QVERIFY(spinUntil([&] { return s.time.nextDue() == s.time.now() + ApiService::receiveTimeoutMs; }));
            s.time.advance(ApiService::receiveTimeoutMs);
        }
        QVERIFY(spinUntil([&] { return ensured->done && request->done; }));
        QVERIFY(!ensured->error);
        QCOMPARE(*ensured->value, true);
        QVERIFY(auth.heldRefreshToken().has_value());
        QVERIFY(s.shown.isEmpty());
        QCOMPARE(s.refreshCount(), failure == 2 ? 2 : 1); // a stalled old token is repaired once it is refused
        // The request went on with the old token.
        QVERIFY(!request->error);
        QCOMPARE(s.server.requestsTo("/api/account/my-profile").first().header("Authorization"),
                 "Bearer " + oldAccess.toUtf8());
    }

    void ensureSessionWithAnInvalidGrantClearsWithoutNavigating()
    {
        Session s;
        AuthService &auth = s.make();
        s.server.setTokenLifetimeSeconds(30);
        s.signInTherapist();
        s.server.revokeRefreshTokens();
        QCOMPARE(runSync(auth.ensureSession()), false);
        QVERIFY(!auth.heldRefreshToken());
        QVERIFY(s.storage.values.isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(s.shown.isEmpty());
    }

    void freshAccessTokenGivesTheNewTokenOrTheOldOne()
    {
        Session s;
        AuthService &auth = s.make();
        QCOMPARE(runSync(auth.freshAccessToken()), std::optional<QString>());
        s.server.setTokenLifetimeSeconds(30);
        s.signInTherapist();
        const QString old = *auth.heldAccessToken();
        s.server.revokeRefreshTokens();
        // An invalid grant is not acted on here.
        QCOMPARE(runSync(auth.freshAccessToken()), std::optional<QString>(old));
        QVERIFY(auth.heldRefreshToken());
        QVERIFY(s.shown.isEmpty());
    }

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
        // Only digests outside the keyring, never the tokens.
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
            // Its own pair could not be removed either: that is said, not a session.
            QCOMPARE(failureText<SessionStorageError>(checked->error),
                     QStringLiteral("No se pudo borrar la sesión guardada en este equipo."));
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
        QVERIFY(s.preferences.values.value(QString::fromLatin1(AbandonedStoredSession::kPreferenceKey)).isEmpty());
        // Once gone, a start finds an empty keyring like any other.
        AuthService &later = s.make();
        runSync(later.tokensLoaded());
        QVERIFY(!later.heldRefreshToken());
    }

    void signInRepliesWithoutBothTokensStoreNothing()
    {
        Session s;
        AuthService &auth = s.make();
        s.server.faults().answerNext("/connect/token", DevReply::json(nlohmann::ordered_json{{"access_token", "x"}}));
        try {
            runSync(auth.loginWithPassword(QString::fromLatin1(devdemo::therapistEmail), QString::fromLatin1(devdemo::password)));
            QFAIL("must fail");
        } catch (const AuthFlowError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("El inicio de sesión no devolvió tokens."));
        }
        QVERIFY(s.storage.values.isEmpty());
        QVERIFY(!auth.heldRefreshToken());
        QVERIFY(s.sessionEvents.isEmpty());
    }

    void aRefusedSignInReachesTheCallerWithTheServersText()
    {
        Session s;
        AuthService &auth = s.make();
        try {
            runSync(auth.loginWithPassword(QString::fromLatin1(devdemo::therapistEmail), QStringLiteral("wrong")));
            QFAIL("must fail");
        } catch (const HttpFailure &failure) {
            QCOMPARE(ApiService::messageFrom(failure), QStringLiteral("Usuario o contraseña incorrectos."));
        }
    }

    void aTherapistRefusedOnThisClientIsSignedOutOfFirebase()
    {
        Session s;
        QStringList calls;
        FirebaseApp::initializeApp(FirebaseOptions{"k", "a", "m", "p", "d", "s"});
        auto *firebase = new FakeFirebaseAuth;
        firebase->user = FirebaseUser{QStringLiteral("fb1"), {}, {}, {}};
        firebase->calls = &calls;
        locator().replace<FirebaseAuth>(firebase);
        AuthService &auth = s.make();
        s.server.faults().answerNext("/connect/token",
                                     DevReply::oauthError(QStringLiteral("therapist_web_not_allowed"), QStringLiteral("x")));
        try {
            runSync(auth.loginWithPassword(QString::fromLatin1(devdemo::therapistEmail), QString::fromLatin1(devdemo::password)));
            QFAIL("must fail");
        } catch (const TherapistWebSignInNotAllowedException &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Los profesionales deben usar la aplicación móvil de Halvora."));
        }
        QCOMPARE(calls, QStringList{QStringLiteral("firebase.signOut")});
        QVERIFY(!firebase->user);
    }

    void aFirebaseIdentityIsExchangedForTheServicesTokens()
    {
        Session s;
        AuthService &auth = s.make();
        const QString idToken = s.server.firebaseIdentities().mint(QString::fromLatin1(devdemo::patientId));
        runSync(auth.loginWithFirebase(idToken));
        QVERIFY(auth.isPatientSession());

        const DevRequest sent = s.server.requestsTo("/sso_connect/token").last();
        const DevRequest::Pairs expected{
            {QStringLiteral("authToken"), idToken},
            {QStringLiteral("client_id"), QStringLiteral("Mivano_App")},
            {QStringLiteral("grant_type"), QStringLiteral("password")},
            {QStringLiteral("username"), QStringLiteral("_")},
            {QStringLiteral("password"), QStringLiteral("_")},
            {QStringLiteral("client_platform"), QStringLiteral("mobile")},
        };
        QCOMPARE(sent.form, expected);

        QVERIFY_THROWS_EXCEPTION(HttpFailure, runSync(auth.loginWithFirebase(QStringLiteral("made-up"))));
        // The filler is no password anywhere else.
        QVERIFY_THROWS_EXCEPTION(HttpFailure, runSync(auth.loginWithPassword(QStringLiteral("_"), QStringLiteral("_"))));
    }

    void roleChangeRenewsThroughFirebaseOrTheRefreshToken()
    {
        Session s;
        QStringList calls;
        AuthService &auth = s.make();
        s.signInTherapist();
        // No Firebase user: the refresh token renews the session.
        runSync(auth.refreshFirebaseSession());
        QCOMPARE(s.refreshCount(), 1);
        s.server.revokeRefreshTokens();
        try {
            runSync(auth.refreshFirebaseSession());
            QFAIL("must fail");
        } catch (const AuthFlowError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("No se pudo renovar la sesión tras el cambio de rol."));
        }

        FirebaseApp::initializeApp(FirebaseOptions{"k", "a", "m", "p", "d", "s"});
        auto *firebase = new FakeFirebaseAuth;
        firebase->user = FirebaseUser{QStringLiteral("fb1"), {}, QStringLiteral("https://img/p.png"), {}};
        firebase->idToken = s.server.firebaseIdentities().mint(QString::fromLatin1(devdemo::patientId));
        firebase->calls = &calls;
        locator().replace<FirebaseAuth>(firebase);
        runSync(auth.refreshFirebaseSession());
        QCOMPARE(calls, QStringList{QStringLiteral("firebase.getIdToken(force)")});
        QVERIFY(auth.isPatientSession());
        QCOMPARE(auth.photoUrl(), std::optional<QString>(QStringLiteral("https://img/p.png")));

        firebase->idToken = QString();
        try {
            runSync(auth._exchangeFirebaseSession());
            QFAIL("must fail");
        } catch (const AuthFlowError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Firebase no devolvió un token."));
        }
    }

    void logoutRunsEveryStepInOrderEvenWhenTheChatDoesNotAnswer()
    {
        Session s;
        QStringList calls;
        FirebaseApp::initializeApp(FirebaseOptions{"k", "a", "m", "p", "d", "s"});
        auto *chat = new FakeChatSession;
        chat->calls = &calls;
        chat->hangOnStop = true;
        auto *push = new FakePush;
        push->calls = &calls;
        auto *firebase = new FakeFirebaseAuth;
        firebase->user = FirebaseUser{QStringLiteral("fb1"), {}, {}, {}};
        firebase->calls = &calls;
        firebase->failSignOut = true;
        auto *flow = new FakeBookingFlow;
        flow->calls = &calls;
        locator().replace<ChatSessionService>(chat);
        locator().replace<PushNotificationService>(push);
        locator().replace<FirebaseAuth>(firebase);
        locator().replace<BookingFlowService>(flow);

        AuthService &auth = s.make();
        s.signInTherapist();
        auth.startChatSession();
        QVERIFY(spinUntil([&] { return calls.contains(QStringLiteral("chat.start")); }));
        calls.clear();

        LogCapture log;
        auto loggedOut = start(auth.logout());
        s.time.advance(AuthService::kChatStopTimeoutMs - 1);
        QVERIFY(!loggedOut->done);
        s.time.advance(1);
        QVERIFY(spinUntil([&] { return loggedOut->done; }));
        QVERIFY(!loggedOut->error);
        QCOMPARE(calls, (QStringList{"chat.stop", "push.unregisterDevice", "firebase.signOut", "bookingFlow.clearSessionState"}));
        QCOMPARE(log.countStartingWith(QStringLiteral("Chat session stop failed: ")), 1);
        QVERIFY(!auth.heldRefreshToken());
        QVERIFY(s.storage.values.isEmpty());
        QCOMPARE(s.sessionEvents.last(), false);
        QVERIFY(s.shown.isEmpty()); // the screen that asked navigates itself
    }

    // The account at work is the signed-in one, and nobody from the moment
    // its session starts to end (its pair is still held while sign-out runs)
    // until somebody signs in: sign-in is told, a refresh of the same session
    // is not; the end is remembered with its reason until the next sign-in.
    void theAccountAtWorkFollowsSignInsAndEnds()
    {
        Session s;
        AuthService &auth = s.make();
        QStringList events;
        std::optional<QString> activeWhileEnding;
        std::optional<QString> heldWhileEnding;
        auth.addSessionStartedListener([&](const QString &id) { events.append(QStringLiteral("started ") + id); });
        auth.addSessionEndingListener([&](AuthService::SessionEnd reason, const QString &id) {
            events.append((reason == AuthService::SessionEnd::refused ? QStringLiteral("refused ")
                                                                      : QStringLiteral("signed out ")) + id);
            activeWhileEnding = auth.activeAccount();
            heldWhileEnding = auth.heldRefreshToken();
        });
        const QString demo = QString::fromLatin1(devdemo::therapistId);

        s.signInTherapist();
        QCOMPARE(auth.activeAccount(), std::optional<QString>(demo));
        QVERIFY(!auth.lastSessionEnd());
        // A refresh is the same session.
        s.server.setTokenLifetimeSeconds(30);
        s.signInTherapist();
        QCOMPARE(events, QStringList{QStringLiteral("started ") + demo});
        runSync(auth.freshAccessToken());
        QCOMPARE(s.refreshCount(), 1);
        QCOMPARE(events.size(), 1);

        runSync(auth.logout());
        QVERIFY(!activeWhileEnding);
        QVERIFY(heldWhileEnding);
        QVERIFY(!auth.activeAccount());
        QCOMPARE(auth.lastSessionEnd()->reason, AuthService::SessionEnd::signedOut);
        QCOMPARE(auth.lastSessionEnd()->userId, demo);
        QCOMPARE(auth.lastSessionEnd()->email, std::optional<QString>(QString::fromLatin1(devdemo::therapistEmail)));

        // The same account again is a new session; the service then refuses it.
        s.signInTherapist();
        QVERIFY(!auth.lastSessionEnd());
        s.server.revokeAccessTokens();
        s.server.revokeRefreshTokens();
        try {
            runSync(auth.myProfile());
        } catch (...) {
        }
        QCOMPARE(events, (QStringList{QStringLiteral("started ") + demo, QStringLiteral("signed out ") + demo,
                                      QStringLiteral("started ") + demo, QStringLiteral("refused ") + demo}));
        QCOMPARE(auth.lastSessionEnd()->reason, AuthService::SessionEnd::refused);
        QVERIFY(!auth.activeAccount());
    }

    // However the person ends the session (signing out, deleting the
    // account), the work kept for it hears of the end once, while its pair is
    // still held: the unsent chat texts, wired as the program wires them, are
    // gone before anyone else can sign in.
    void everyWayOutOfASessionTellsWhatItLeaves_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("signing out") << false;
        QTest::newRow("deleting the account") << true;
    }

    void everyWayOutOfASessionTellsWhatItLeaves()
    {
        QFETCH(bool, deleting);
        Session s;
        AuthService &auth = s.make();
        ChatDraftStore drafts;
        auth.addSessionEndingListener(
            [clear = drafts.clearer()](AuthService::SessionEnd, const QString &) { clear(); });
        QStringList ended;
        bool heldWhileEnding = false;
        auth.addSessionEndingListener([&](AuthService::SessionEnd, const QString &id) {
            ended.append(id);
            heldWhileEnding = auth.heldRefreshToken().has_value();
        });
        s.signInTherapist();
        const QString demo = QString::fromLatin1(devdemo::therapistId);
        drafts.keep(demo, QStringLiteral("c-1"), QStringLiteral("Te escribo mañana"));
        QCOMPARE(drafts.size(), 1);

        if (deleting)
            QVERIFY(runSync(auth.deleteAccount()));
        else
            runSync(auth.logout());

        QCOMPARE(ended, QStringList{demo});
        QVERIFY(heldWhileEnding);
        QCOMPARE(drafts.size(), 0);
        QCOMPARE(drafts.draft(demo, QStringLiteral("c-1")), QString());
        QVERIFY(!auth.heldRefreshToken());
        QVERIFY(!auth.activeAccount());
        QCOMPARE(auth.lastSessionEnd()->userId, demo);
    }
};

QTEST_GUILESS_MAIN(TestAuthService)
#include "test_auth_service.moc"
