/*
 * Follows a sign-in session through its whole life: password and Firebase grants, the bearer on
 * requests, the shared refresh, the repair after a 401, role changes, sign-out and account
 * deletion. Most cases build a Session, take the AuthService from make(), sign in, and only then
 * arm a server fault, revoke tokens or move the fake time. They check what the server received,
 * what the secure store holds, which screens were shown and which listeners were told. The fakes
 * for chat, push, Firebase and booking share one call list, so the order across services can be
 * compared.
 */
#include "auth_service_rig.h"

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

// Builds a token for code that only reads claims: the middle part is the claims' JSON in base64url
// without padding, while the first and last parts are fixed text. No signature is computed, so the
// cases hand these tokens to setTokens() and do not send them to the server.
QString craftedToken(const Json &claims)
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(QByteArray::fromStdString(claims.dump())
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".c2ln");
}

// Records its calls in a list the test owns; calls has to be set before the first start() or
// stop(), since neither checks it for null.
class FakeChatSession final : public ChatSessionService
{
public:
    QStringList *calls = nullptr;
    // When set, stop() records its call and then stays suspended, so whoever awaits it gets away
    // only through a time limit of its own.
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
            // Nobody completes this promise. It lives in the coroutine's frame, so it remains
            // valid for as long as stop() is suspended on it.
            VoidPromise never;
            co_await never.wait();
        }
    }
};

// Its one call is recorded and then fails, which lets the sign-out case show that a broken push
// service does not stop the steps after it.
class FakePush final : public PushNotificationService
{
public:
    QStringList *calls = nullptr;
    Task<> unregisterDevice() override
    {
        calls->append(QStringLiteral("push.unregisterDevice"));
        throw std::runtime_error("push is down");
        // Never reached, but it makes the function a coroutine. Without it the exception would
        // leave the plain call itself instead of travelling through the returned Task.
        co_return;
    }
};

// Clearing the booking state is the last entry the sign-out case expects, after push and Firebase
// have both failed.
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
    void initTestCase() { runAsTheProduct(); }

    // Qt Test calls this by name after every test function and after each data row, including
    // those that fail.
    void cleanup() { forgetTheCaseServices(); }

    // Builds the services by hand, without Session, because the point is that a
    // default-constructed AuthService finds them in the locator.
    void theProductSessionTakesItsServicesFromTheLocator()
    {
        FakeScheduler time;
        // ApiService receives the transport by reference, so this case keeps ownership and deletes
        // it itself at the end.
        auto *wire = new FakeTransport(&time);
        auto *storage = new FakeSecureStore;
        storage->values[QStringLiteral("oauth_refresh_token")] = QStringLiteral("stored-refresh");
        locator().replace<SecureStore>(storage);
        locator().replace<NavigationService>(new NavigationService);
        locator().replace<ApiService>(new ApiService(QUrl(QStringLiteral("http://127.0.0.1:9/")), *wire, time, time));
        {
            // The inner scope ends the AuthService before the locator is reset, so it does not
            // outlive the services it took from there.
            AuthService auth;
            QCOMPARE(locator().get<ApiService>().client().interceptorCount(), 3);
            QCOMPARE(locator().get<ApiService>().tokenClient().interceptorCount(), 2);
            // The stored tokens are read asynchronously, so the held refresh token is compared
            // only after this wait. Only a refresh token was stored; the missing access token is
            // looked up as well and does not make loading fail.
            runSync(auth.tokensLoaded());
            QCOMPARE(auth.heldRefreshToken(), std::optional<QString>(QStringLiteral("stored-refresh")));
            QCOMPARE(storage->log, (QStringList{"read oauth_access_token", "read oauth_refresh_token"}));
        }
        locator().reset();
        // Last on purpose: the ApiService registered above refers to this transport until the
        // locator lets go of it.
        delete wire;
    }

    void passwordSignInSendsTheFormInOrderAndStoresRefreshFirst()
    {
        Session s;
        DevUser user;
        user.id = QStringLiteral("u-plus");
        user.userName = QStringLiteral("ana");
        user.email = QStringLiteral("ana@example.uy");
        // The plus, space, ampersand, equals and percent signs all mean something in a form body,
        // so a missed escape would change or split the field the server reads.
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
        // The whole list is compared, so an extra, missing or moved field fails the case. A token
        // request also carries no Authorization header, as the next check shows.
        QCOMPARE(sent.form, expected);
        QVERIFY(!sent.hasHeader("Authorization"));
        QCOMPARE(auth.userId(), std::optional<QString>(QStringLiteral("u-plus")));
        // The refresh token is written first, so an interruption between the two writes leaves the
        // new token that can still renew the session.
        QCOMPARE(s.storage.log.filter(QStringLiteral("write")),
                 (QStringList{QStringLiteral("write oauth_refresh_token"), QStringLiteral("write oauth_access_token")}));
        QCOMPARE(s.storage.values.value(QStringLiteral("oauth_access_token")), *auth.heldAccessToken());
        // A single notification, although two tokens were stored.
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
        // Only the four headers of interest are collected, in the order they were sent, so
        // whatever else the transport adds does not matter. Names are lowered first because HTTP
        // header names ignore case.
        for (const auto &[name, value] : sent.headers) {
            const QString lower = QString::fromLatin1(name).toLower();
            if (lower == "accept-language" || lower == "x-client-platform" || lower == "ngrok-skip-browser-warning"
                || lower == "authorization")
                ours.append(lower);
        }
        QCOMPARE(ours, (QStringList{"accept-language", "x-client-platform", "ngrok-skip-browser-warning", "authorization"}));
        QCOMPARE(sent.header("Authorization"), "Bearer " + auth.heldAccessToken()->toUtf8());
    }

    // Requests that find the token about to expire wait for one refresh instead of each starting
    // their own. Separate refreshes would each try to redeem the same refresh token.
    void fiftyConcurrentRequestsWithAnExpiringTokenShareOneRefresh()
    {
        Session s;
        AuthService &auth = s.make();
        s.server.setTokenLifetimeSeconds(30); // inside the 60 s margin: expiring at once
        s.signInTherapist();
        const QString oldAccess = *auth.heldAccessToken();
        // Restored before the requests go out, so the refreshed token is valid for an hour. With
        // 30 s it would be inside the margin again at once.
        s.server.setTokenLifetimeSeconds(3600);

        QList<std::shared_ptr<testing_support::Outcome<HttpResponse>>> calls;
        // start() sets each request going without waiting for it, so all fifty are under way
        // before the loop below lets any finish.
        for (int i = 0; i < 50; ++i)
            calls.append(start(s.api->client().get(QStringLiteral("/api/account/my-profile"))));
        QVERIFY(spinUntil([&] { return std::all_of(calls.begin(), calls.end(), [](const auto &c) { return c->done; }); }));

        QCOMPARE(s.refreshCount(), 1);
        const QString newAccess = *auth.heldAccessToken();
        QVERIFY(newAccess != oldAccess);
        for (const auto &call : calls)
            QVERIFY(!call->error);
        const QList<DevRequest> profiles = s.server.requestsTo("/api/account/my-profile");
        // Exactly fifty sends, all with the new token: no request went out early with the old one
        // and had to be repeated.
        QCOMPARE(profiles.size(), 50);
        for (const DevRequest &r : profiles)
            QCOMPARE(r.header("Authorization"), "Bearer " + newAccess.toUtf8());
    }

    // A token with less than 60 s left, or whose expiry cannot be read, counts as expiring, so a
    // doubtful token leads to a refresh rather than being used as it is.
    void accessTokenExpiryUsesItsOwnClaimsWithAMinuteOfMargin_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("expiring");
        // The rows are built before any Session exists, so they take the time from a fresh
        // FakeScheduler. They hold only while that starts at the same time as the one the service
        // uses.
        const qint64 now = FakeScheduler().nowUtcMs() / 1000;
        QTest::newRow("61 s ahead") << craftedToken(Json{{"exp", now + 61}}) << false;
        QTest::newRow("59 s ahead") << craftedToken(Json{{"exp", now + 59}}) << true;
        // A fractional exp is accepted. Cut down to now + 60 it leaves exactly the margin, which
        // still counts as not expiring; 59 s in the row above does not.
        QTest::newRow("fraction cut off") << craftedToken(Json{{"exp", double(now + 60) + 0.9}}) << false;
        // An hour ahead, yet expiring: exp has to be a number, and text is treated like a missing
        // claim.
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
        // Installs the pair directly, without a sign-in, so the token can be anything, even empty.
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
        // The role can also be a plain string. An empty sub and an e-mail of nothing but spaces
        // give no value at all, not an empty one, so callers need to test only for absence.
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

    // A request refused for its token is repaired by one refresh and one repeat. If the repeat is
    // refused too, the session ends instead of looping between refresh and retry.
    void anExpiredTokenIsRepairedOnceAndNotTwice()
    {
        Session s;
        AuthService &auth = s.make();
        s.signInTherapist();

        // One refusal: the first send fails, the refresh gets a new token and the repeat succeeds,
        // which makes two sends and one refresh.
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
        // Two refusals catch the first send and its repeat. The request log was emptied just
        // before, so the counts below cover this round only.
        s.server.faults().rejectTokenOnce("/api/account/my-profile", 2);
        try {
            runSync(auth.myProfile());
            QFAIL("the second 401 must reach the caller");
        } catch (const HttpFailure &failure) {
            // The caller sees a cancellation, not the 401, and isCancelledFailure() must recognise
            // the exception as one.
            QVERIFY2(failure.kind() == HttpFailureKind::cancel, qPrintable(httpFailureKindName(failure.kind())));
            QVERIFY(core::isCancelledFailure(std::current_exception()));
        }
        QCOMPARE(s.refreshCount(), 1);
        QCOMPARE(s.server.requestsTo("/api/account/my-profile").size(), 2);
        // The change of screen may come after the failure has reached the caller, so it is waited
        // for.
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
        // The error code is the right one but the scheme is not Bearer, so both have to match
        // before a refresh is tried.
        QTest::newRow("basic") << QByteArray("Basic realm=\"x\", error=\"invalid_token\"");
    }
    void a401WithoutTheInvalidTokenChallengeIsNotRepaired()
    {
        QFETCH(QByteArray, challenge);
        Session s;
        AuthService &auth = s.make();
        s.signInTherapist();
        DevReply refusal = DevReply::empty(401);
        // An empty challenge stands for no header at all, not for a header with an empty value.
        if (!challenge.isEmpty())
            refusal.withHeader("WWW-Authenticate", challenge);
        s.server.faults().answerNext("/api/account/my-profile", refusal);
        QVERIFY_THROWS_EXCEPTION(HttpFailure, runSync(auth.myProfile()));
        // A refusal for some other reason would not be cured by a new token, so it goes straight
        // to the caller and the refresh token is left unspent.
        QCOMPARE(s.refreshCount(), 0);
    }

    // When the server refuses the refresh token itself, the session is over: both tokens go, from
    // memory and from storage, and the login screen is shown.
    void anInvalidGrantClearsStorageAndShowsTheLoginScreen()
    {
        Session s;
        AuthService &auth = s.make();
        s.server.setTokenLifetimeSeconds(30);
        // With a lifetime of 30 s the token is already inside the margin, so each request wants a
        // refresh first, and the revocation makes that refresh fail for good.
        s.signInTherapist();
        s.server.revokeRefreshTokens();

        QList<std::shared_ptr<testing_support::Outcome<HttpResponse>>> calls;
        for (int i = 0; i < 5; ++i)
            calls.append(start(s.api->client().get(QStringLiteral("/api/account/my-profile"))));
        // Only that each call ends is checked here; what matters is that none stays waiting on the
        // refresh that was refused.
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

    // Storage is shared with other holders of the same account, so a spent refresh token does not
    // prove the session is over. If storage holds a newer pair, that pair is taken.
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
        // Emptied so that the check for writes further down sees only what the service does from
        // here on.
        s.storage.log.clear();

        // The held access token is expiring and its refresh token is spent, yet the call answers
        // with the stored access token and the session stands.
        QCOMPARE(runSync(auth.freshAccessToken()), std::optional<QString>(storedAccess));
        QCOMPARE(auth.heldRefreshToken(), std::optional<QString>(storedRefresh));
        QVERIFY(s.shown.isEmpty());
        QVERIFY(s.storage.log.filter(QStringLiteral("write")).isEmpty()); // adopted, not written again
        QVERIFY(runSync(auth.ensureSession()));
    }

    // Three refreshes that fail without saying anything about the refresh token: a 500, a success
    // without tokens and no answer at all. None of them may sign the person out.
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
        // Started while ensureSession() is still pending, so both depend on the same refresh; for
        // the first two rows the count below is therefore 1.
        auto request = start(s.api->client().get(QStringLiteral("/api/account/my-profile")));
        if (failure == 2) {
            // The token client now has limits of its own: a stalled refresh ends
            // as a receive time-out instead of holding every request.
            QVERIFY(spinUntil([&] { return s.server.heldCount() == 1; }));
            // The refresh went out: its receive limit is the next timer due.
            QVERIFY(spinUntil([&] { return s.time.nextDue() == s.time.now() + ApiService::receiveTimeoutMs; }));
            // Moved only once that timer is armed. Advancing earlier would pass the time without
            // ending the stalled refresh.
            s.time.advance(ApiService::receiveTimeoutMs);
        }
        QVERIFY(spinUntil([&] { return ensured->done && request->done; }));
        QVERIFY(!ensured->error);
        // The start-up check answers true although nothing was renewed, because a failed refresh
        // is not a refused one.
        QCOMPARE(*ensured->value, true);
        QVERIFY(auth.heldRefreshToken().has_value());
        QVERIFY(s.shown.isEmpty());
        QCOMPARE(s.refreshCount(), failure == 2 ? 2 : 1); // a stalled old token is repaired once it is refused
        // The request went on with the old token.
        QVERIFY(!request->error);
        // The first send is the one compared, because in the stalled row the request is repeated
        // later with a renewed token.
        QCOMPARE(s.server.requestsTo("/api/account/my-profile").first().header("Authorization"),
                 "Bearer " + oldAccess.toUtf8());
    }

    // The same refusal as met by a request, except that no screen is shown: the caller gets false
    // and decides where to go.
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
        // Gives a navigation that was only queued the chance to happen, so that the empty list
        // afterwards means something.
        QCoreApplication::processEvents();
        QVERIFY(s.shown.isEmpty());
    }

    // The mildest of the three ways to refresh: with no session it answers nothing, and with a
    // refused refresh it hands back the old token and leaves the session for a request or
    // ensureSession() to end.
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

    // The pair is taken whole or not at all. A successful reply with only an access token raises
    // AuthFlowError before anything is stored or any listener is told.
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
            // The refusal arrives as an HttpFailure that still carries the server's reply, from
            // which messageFrom() takes the text to show.
            QCOMPARE(ApiService::messageFrom(failure), QStringLiteral("Usuario o contraseña incorrectos."));
        }
    }

    // A Firebase user may already be signed in when the service refuses the account. It is signed
    // out as well, so that no Firebase identity is left without a session of the service behind
    // it.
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
        // The error code alone selects the exception type: the description sent is "x", while the
        // text expected below is the app's own.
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

    // A Firebase identity token goes to its own endpoint, /sso_connect/token, and comes back as an
    // ordinary pair. The grant type there is still password, so the user name and password fields
    // are filled with "_".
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

        // A token the server's identities did not mint is refused, so the exchange does depend on
        // authToken and not on the filler.
        QVERIFY_THROWS_EXCEPTION(HttpFailure, runSync(auth.loginWithFirebase(QStringLiteral("made-up"))));
        // The filler is no password anywhere else.
        QVERIFY_THROWS_EXCEPTION(HttpFailure, runSync(auth.loginWithPassword(QStringLiteral("_"), QStringLiteral("_"))));
    }

    // After a role change the claims in the held token are out of date, so a new pair is needed.
    // With a Firebase user it comes from a fresh exchange, otherwise from the refresh token.
    void roleChangeRenewsThroughFirebaseOrTheRefreshToken()
    {
        Session s;
        QStringList calls;
        AuthService &auth = s.make();
        s.signInTherapist();
        // No Firebase user: the refresh token renews the session.
        runSync(auth.refreshFirebaseSession());
        QCOMPARE(s.refreshCount(), 1);
        // With the refresh token refused and no Firebase user, no way to renew is left, so the
        // call fails with a text of its own.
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
        // The identity belongs to the patient although the therapist is signed in, so a patient
        // session afterwards can only come from the exchange.
        firebase->idToken = s.server.firebaseIdentities().mint(QString::fromLatin1(devdemo::patientId));
        firebase->calls = &calls;
        locator().replace<FirebaseAuth>(firebase);
        runSync(auth.refreshFirebaseSession());
        // The identity token is requested with force, since one that Firebase had kept could date
        // from before the change.
        QCOMPARE(calls, QStringList{QStringLiteral("firebase.getIdToken(force)")});
        QVERIFY(auth.isPatientSession());
        QCOMPARE(auth.photoUrl(), std::optional<QString>(QStringLiteral("https://img/p.png")));

        // An empty identity token stops the exchange with an error of its own.
        firebase->idToken = QString();
        try {
            runSync(auth._exchangeFirebaseSession());
            QFAIL("must fail");
        } catch (const AuthFlowError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Firebase no devolvió un token."));
        }
    }

    // Each step of signing out may fail or hang without holding up the next: here the chat never
    // answers, push throws and Firebase refuses, and the session still ends locally.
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
        // The fakes are registered before make() builds the service, so none of the steps below
        // can reach another implementation.
        locator().replace<ChatSessionService>(chat);
        locator().replace<PushNotificationService>(push);
        locator().replace<FirebaseAuth>(firebase);
        locator().replace<BookingFlowService>(flow);

        AuthService &auth = s.make();
        s.signInTherapist();
        auth.startChatSession();
        // startChatSession() does not wait for the chat, so its start is awaited here. Otherwise
        // it could still land in the list after it is cleared.
        QVERIFY(spinUntil([&] { return calls.contains(QStringLiteral("chat.start")); }));
        calls.clear();

        LogCapture log;
        auto loggedOut = start(auth.logout());
        // One millisecond short of the limit the sign-out must still be waiting for the chat; the
        // last millisecond releases it. This pins the limit to kChatStopTimeoutMs exactly.
        s.time.advance(AuthService::kChatStopTimeoutMs - 1);
        QVERIFY(!loggedOut->done);
        s.time.advance(1);
        QVERIFY(spinUntil([&] { return loggedOut->done; }));
        QVERIFY(!loggedOut->error);
        // The chat is stopped first and the booking state cleared last. Push and Firebase each
        // appear once, so a failed step is not tried again.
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
        // Filled in by the ending listener, because after logout() has finished both the active
        // account and the held token are gone and the moment between could not be seen.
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
        // The same account signs in again while its session stands. That replaces the tokens but
        // tells no second start, so the list still has one entry.
        s.signInTherapist();
        QCOMPARE(events, QStringList{QStringLiteral("started ") + demo});
        runSync(auth.freshAccessToken());
        QCOMPARE(s.refreshCount(), 1);
        QCOMPARE(events.size(), 1);

        runSync(auth.logout());
        QVERIFY(!activeWhileEnding);
        // Also proves that the listener ran: the optional starts empty, and the check on the
        // active account alone would pass without any call.
        QVERIFY(heldWhileEnding);
        QVERIFY(!auth.activeAccount());
        QCOMPARE(auth.lastSessionEnd()->reason, AuthService::SessionEnd::signedOut);
        QCOMPARE(auth.lastSessionEnd()->userId, demo);
        QCOMPARE(auth.lastSessionEnd()->email, std::optional<QString>(QString::fromLatin1(devdemo::therapistEmail)));

        // The same account again is a new session; the service then refuses it.
        s.signInTherapist();
        QVERIFY(!auth.lastSessionEnd());
        // Both kinds of token are revoked, so the request is refused and so is the refresh meant
        // to repair it, which ends the session as refused.
        s.server.revokeAccessTokens();
        s.server.revokeRefreshTokens();
        // How the call fails is not the subject here, so its exception is dropped and the checks
        // look only at the events and the remembered end.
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
        // The store's clearer is moved into the listener by value. It ignores the reason and the
        // account id, so drafts go the same way at every kind of end.
        auth.addSessionEndingListener(
            [clear = drafts.clearer()](AuthService::SessionEnd, const QString &) { clear(); });
        QStringList ended;
        bool heldWhileEnding = false;
        // A second listener on the same event, so the two have to be told side by side and not
        // replace each other.
        auth.addSessionEndingListener([&](AuthService::SessionEnd, const QString &id) {
            ended.append(id);
            heldWhileEnding = auth.heldRefreshToken().has_value();
        });
        s.signInTherapist();
        const QString demo = QString::fromLatin1(devdemo::therapistId);
        // Kept under the account and the conversation. The size check that follows makes sure
        // there is something to lose before the session ends.
        drafts.keep(demo, QStringLiteral("c-1"), QStringLiteral("Te escribo mañana"));
        QCOMPARE(drafts.size(), 1);

        if (deleting)
            QVERIFY(runSync(auth.deleteAccount()));
        else
            runSync(auth.logout());

        // One entry means the end was told once, for the account that was leaving, whichever way
        // out was taken.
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
