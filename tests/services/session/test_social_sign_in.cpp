/*
 * Runs Google and Apple sign-in, proof of identity and account deletion from end to end against a
 * local server that plays the providers, Firebase and the service. The fixture points the settings
 * and a REST Firebase client at that server, records the addresses meant for the browser and
 * answers Apple's window from a callback. A test starts a flow, plays the person's part while the
 * flow waits, then checks the result, the held refresh token, the Firebase user and the requests
 * the server received. Settings, the Firebase app, its readiness memo and the locator are shared
 * by the whole process, so the fixture installs them on construction and resets them on
 * destruction.
 */
#include "firebase/firebase_setup.h"
#include "config/app_settings.h"
#include "core/service_locator.h"
#include "fakes/fake_web_auth_session.h"
#include "firebase/firebase_app.h"
#include "firebase/rest_firebase_auth.h"
#include "services/session/api_service.h"
#include "services/session/auth_privacy_session.h"
#include "support/auth_backend.h"
#include "support/run_sync.h"
#include "support/test_browser.h"

#include <QTest>
#include <QUrlQuery>

using testing_support::AuthBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using testing_support::TestBrowser;

namespace {

FirebaseOptions devFirebaseOptions()
{
    return FirebaseOptions{DevIdentityProviders::firebaseApiKey(), QStringLiteral("1:1:web:1"), QStringLiteral("1"),
                           QStringLiteral("halvora-dev"), QStringLiteral("halvora-dev.firebaseapp.com"),
                           QStringLiteral("halvora-dev.appspot.com")};
}

// The probe used by default in the fixture: Firebase counts as ready as soon as an app has been
// initialised.
core::Task<bool> firebaseReady()
{
    co_return FirebaseApp::exists();
}

// Takes the place of the probe above in the test where Firebase must not become available.
core::Task<bool> firebaseNeverReady()
{
    co_return false;
}

// Turns the exception stored in an outcome into the text a person would read, so tests can compare
// messages without rethrowing.
QString failureText(const std::exception_ptr &error)
{
    return ApiService::messageFrom(error);
}

// The session with Google, Apple and Firebase played by the stand-in.
struct Social {
    Social()
        : backend([this](AuthService::Dependencies &deps) {
              deps.webAuth = &webAuth;
              // Only records the address and reports success. Nothing is fetched until
              // completeGoogle or a test takes the address from the list, which leaves the flow
              // waiting at a known point.
              deps.openUrl = [this](const QUrl &url) {
                  browserOpened.append(url);
                  return true;
              };
              deps.bringToFront = [] {};
          })
    {
        // The paths below are appended without a leading slash, so the base address has to end in
        // one.
        const QString base = backend.server.baseUrl().toString();
        AppSettings settings = AppSettings::defaults();
        settings.googleWindowsClientId = DevIdentityProviders::googleClientId();
        settings.googleAuthorizationEndpoint = base + QStringLiteral("o/oauth2/v2/auth");
        settings.googleTokenEndpoint = base + QStringLiteral("google/token");
        AppSettings::setCurrentForTests(settings);
        FirebaseApp::initializeApp(devFirebaseOptions());
        // The readiness answer is remembered between calls, so it is reset together with the new
        // app; an answer from an earlier test would otherwise carry over.
        resetFirebaseMemoForTests(&firebaseReady);

        RestFirebaseAuth::Dependencies deps;
        deps.transport = &backend.transport;
        deps.clock = &backend.time;
        deps.storage = &backend.storage;
        deps.apiKey = DevIdentityProviders::firebaseApiKey();
        deps.authBaseUrl = QUrl(base + QStringLiteral("identitytoolkit/v1/"));
        deps.secureTokenBaseUrl = QUrl(base + QStringLiteral("securetoken/v1/"));
        // The locator owns this instance and frees it when it is replaced; the member is only a
        // borrowed pointer for the checks.
        firebase = new RestFirebaseAuth(deps);
        core::locator().replace<FirebaseAuth>(firebase);
        // Loading is finished before the test body runs, so no test starts a flow while the stored
        // state is still being read.
        runSync(firebase->loaded());
    }
    ~Social()
    {
        // The locator goes first, while the members are still alive: the Firebase client it holds
        // points to the transport, clock and storage inside backend.
        core::locator().reset();
        FirebaseApp::deleteAllForTests();
        resetFirebaseMemoForTests();
        AppSettings::resetForTests();
    }

    DevIdentityProviders &providers() { return backend.server.identityProviders(); }

    // Plays the browser through Google's consent and back to the application.
    bool completeGoogle()
    {
        // The flow reaches the browser only after some asynchronous work, so the address may not
        // be there yet. If it never comes, the result is false.
        if (!spinUntil([&] { return !browserOpened.isEmpty(); }))
            return false;
        // Taking the address off the list makes a second flow in the same test wait for its own
        // one. The consent step yields the address to return to, and fetching it hands the result
        // back to the waiting flow.
        const QUrl back = browser.consent(browserOpened.takeFirst());
        return browser.get(back).status == 200;
    }

    // Apple authorises `email`; the callback carries only the hand-off handle.
    void appleAuthorises(const QString &email, const QString &userJson = {})
    {
        // The email and JSON are captured by value because the callback runs later, when the flow
        // opens Apple's window. The session id comes from the opened address, which ties the
        // hand-off to this very attempt, and the handle is kept so a test can act on it.
        webAuth.answer = [this, email, userJson](const QUrl &opened) -> std::optional<QUrl> {
            const QString session = QUrlQuery(opened).queryItemValue(QStringLiteral("session"));
            lastHandle = providers().completeApple(session, email, userJson);
            return QUrl(QStringLiteral("halvora://apple-callback#apple_handoff=") + lastHandle);
        };
    }

    bool signInWithGoogle()
    {
        // The flow is started rather than run to its end, since it cannot finish until the browser
        // step below has been played.
        auto outcome = start(backend.auth->signInWithGoogle());
        if (!completeGoogle() || !spinUntil([&] { return outcome->done; }))
            return false;
        // An error of the flow is thrown again for the caller to catch; false covers both a
        // declined sign-in and a browser step that did not complete.
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return *outcome->value;
    }

    // Declared before backend, as is browserOpened: the callback given to backend's constructor
    // refers to both, so they have to exist before it and be destroyed after it.
    FakeWebAuthSession webAuth;
    QList<QUrl> browserOpened;
    AuthBackend backend;
    TestBrowser browser;
    RestFirebaseAuth *firebase = nullptr;
    QString lastHandle;
};

} // namespace

// Each test builds its own Social, so server state, settings and the locator start afresh and the
// request counts cover that test alone.
class TestSocialSignIn : public QObject
{
    Q_OBJECT

private slots:
    void googleEndToEnd()
    {
        Social social;
        QVERIFY(social.signInWithGoogle());
        // The service's tokens for the Google account's user, from the Firebase exchange.
        QCOMPARE(social.backend.auth->userId(), std::optional<QString>(QString::fromLatin1(devdemo::therapistId)));
        const auto exchanges = social.backend.server.requestsTo("/sso_connect/token");
        QCOMPARE(exchanges.size(), 1);
        QVERIFY(social.backend.server.firebaseIdentities()
                    .userFor(*exchanges.first().formValue(QStringLiteral("authToken")))
                    .has_value());
        QCOMPARE(social.backend.auth->signInProvider(), std::optional<QString>(QStringLiteral("google.com")));
    }

    void aRefusedGoogleConsentIsNoError()
    {
        Social social;
        social.providers().googleConsents = false;
        QVERIFY(!social.signInWithGoogle());
        QVERIFY(!social.backend.auth->heldRefreshToken());
        // A refused consent ends the flow before anything is sent to Firebase.
        QVERIFY(social.backend.server.requestsTo("/identitytoolkit/v1/accounts:signInWithIdp").isEmpty());
    }

    void firebaseNotReadyStopsBeforeTheBrowser()
    {
        Social social;
        // The fixture has already made Firebase ready, so both the app and the remembered answer
        // have to be undone before the flow starts.
        FirebaseApp::deleteAllForTests();
        resetFirebaseMemoForTests(&firebaseNeverReady);
        auto outcome = start(social.backend.auth->signInWithGoogle());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(failureText(outcome->error), QStringLiteral("Firebase no está disponible. Reintentá en unos segundos."));
        QVERIFY(social.browserOpened.isEmpty());
    }

    void aFailedGoogleSignInLeavesFirebaseSignedOut()
    {
        Social social;
        // Google's consent still succeeds here; the conflict arises in the Firebase step after it,
        // and the exception reaches the catch through signInWithGoogle.
        social.providers().conflictingEmails.insert(QString::fromLatin1(devdemo::therapistEmail));
        try {
            social.signInWithGoogle();
            QFAIL("signed in");
        } catch (const FirebaseAuthException &error) {
            QCOMPARE(error.code(), QStringLiteral("account-exists-with-different-credential"));
        }
        QVERIFY(!social.firebase->currentUser());
        QVERIFY(!social.backend.auth->heldRefreshToken());
    }

    void appleEndToEndSetsTheNameOnce()
    {
        Social social;
        // The padded first name and the empty last name test how the display name is built: "  Ana
        // " and "" must give "Ana", with no blanks left around it.
        social.appleAuthorises(QStringLiteral("nuevo@privaterelay.appleid.com"),
                               QStringLiteral(R"({"name":{"firstName":"  Ana ","lastName":""},"email":"x"})"));
        QVERIFY(runSync(social.backend.auth->signInWithApple()));
        QVERIFY(social.backend.auth->heldRefreshToken());
        QCOMPARE(social.firebase->currentUser()->displayName, QStringLiteral("Ana"));
        QCOMPARE(social.backend.auth->signInProvider(), std::optional<QString>(QStringLiteral("apple.com")));
        // Only hashes and the challenge went to the start call; the redeem carried the verifier.
        const auto startCall = social.backend.server.requestsTo("/api/auth/apple/start").first();
        QCOMPARE(startCall.queryValue("returnUrl"), std::optional<QString>(QStringLiteral("halvora://apple-callback")));
        QCOMPARE(startCall.queryValue("nonce")->size(), 64);
        QCOMPARE(startCall.queryValue("state")->size(), 32);
        QCOMPARE(startCall.queryValue("handoffChallenge")->size(), 43);
        const auto redeem = social.backend.server.requestsTo("/api/auth/apple/redeem").first();
        QCOMPARE(redeem.formValue("verifier")->size(), 64);
        QCOMPARE(social.webAuth.opened.first().callbackScheme, QStringLiteral("halvora"));
        // The window may stay open for 300,000 ms, which is five minutes.
        QCOMPARE(social.webAuth.opened.first().timeoutMs, 300'000);

        // A later sign-in does not replace a name the user already has.
        runSync(social.backend.auth->logout());
        social.appleAuthorises(QStringLiteral("nuevo@privaterelay.appleid.com"),
                               QStringLiteral(R"({"name":{"firstName":"Otra"}})"));
        // The logout has to clear the Firebase user too; otherwise the name checked below could be
        // a leftover of the first sign-in instead of coming from the account.
        QVERIFY(!social.firebase->currentUser());
        QVERIFY(runSync(social.backend.auth->signInWithApple()));
        // The server's list covers both sign-ins, so a count of one means the second sent no
        // update, although Apple supplied the name "Otra".
        QCOMPARE(social.backend.server.requestsTo("/identitytoolkit/v1/accounts:update").size(), 1);
        QCOMPARE(social.firebase->currentUser()->displayName, QStringLiteral("Ana"));
    }

    void anAlreadyRedeemedHandoff()
    {
        Social social;
        social.appleAuthorises(QString::fromLatin1(devdemo::therapistEmail));
        // Copied out first, because the assignment below replaces the callback that the wrapper
        // still needs to call.
        const auto first = social.webAuth.answer;
        social.webAuth.answer = [&](const QUrl &opened) {
            // The original callback has to run first, since it creates the handle that is then
            // marked as redeemed. The mark is in place before the application gets the callback
            // address and tries to redeem it.
            const std::optional<QUrl> callback = first(opened);
            social.providers().markRedeemed(social.lastHandle);
            return callback;
        };
        try {
            runSync(social.backend.auth->signInWithApple());
            QFAIL("signed in");
        } catch (const core::HttpFailure &failure) {
            QCOMPARE(ApiService::messageFrom(failure), QStringLiteral("El enlace de Apple ya fue usado. Volvé a intentar."));
        }
        QVERIFY(!social.backend.auth->heldRefreshToken());
        QVERIFY(!social.firebase->currentUser());
    }

    void appleOutcomesWithoutSigningIn_data()
    {
        QTest::addColumn<QString>("callback"); // "%1" stands for the hand-off's state; empty: window closed
        QTest::addColumn<QString>("message");  // empty: cancelled, no message
        QTest::newRow("window closed") << "" << "";
        QTest::newRow("cancelled at Apple") << "halvora://apple-callback?apple_error=user_cancelled_authorize&apple_state=%1" << "";
        QTest::newRow("services id") << "halvora://apple-callback?apple_error=invalid_client&apple_state=%1"
                                     << "Apple rechazó el inicio de sesión. Revisá el Services ID y la URL de retorno.";
        // This address has no "%1", so the wrong state goes through unchanged and the token beside
        // it must not be accepted.
        QTest::newRow("another state") << "halvora://apple-callback?apple_id_token=t&apple_state=otro"
                                       << "No se pudo completar el inicio con Apple. Volvé a intentar.";
        // The state is the right one here, so only the host can be the ground for refusal.
        QTest::newRow("another host") << "halvora://otra-cosa?apple_id_token=t&apple_state=%1"
                                      << "No se pudo completar el inicio con Apple. Volvé a intentar.";
    }

    void appleOutcomesWithoutSigningIn()
    {
        QFETCH(QString, callback);
        QFETCH(QString, message);
        Social social;
        social.webAuth.answer = [&](const QUrl &) -> std::optional<QUrl> {
            if (callback.isEmpty())
                return std::nullopt;
            // The application makes up the state itself, so it can only be read back from its
            // start request, which has been sent by the time the window opens.
            const QString state = *social.backend.server.requestsTo("/api/auth/apple/start").first().queryValue("state");
            return QUrl(callback.arg(state));
        };
        auto outcome = start(social.backend.auth->signInWithApple());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        // A cancellation is a normal result, false without an error, while the other rows end in
        // an exception with a text.
        if (message.isEmpty()) {
            QVERIFY(!outcome->error);
            QVERIFY(!*outcome->value);
        } else {
            QCOMPARE(failureText(outcome->error), message);
        }
        QVERIFY(!social.backend.auth->heldRefreshToken());
        // None of the rows may get as far as redeeming, whether the person cancelled or the
        // callback was refused.
        QVERIFY(social.backend.server.requestsTo("/api/auth/apple/redeem").isEmpty());
    }

    void appleFirebaseRefusalsHaveTheirTexts()
    {
        Social social;
        // Apple authorises this address, but Firebase reports it as belonging to another
        // credential, so the text has to point the person to Google.
        social.providers().conflictingEmails.insert(QStringLiteral("dup@halvora.app"));
        social.appleAuthorises(QStringLiteral("dup@halvora.app"));
        auto outcome = start(social.backend.auth->signInWithApple());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(failureText(outcome->error), QStringLiteral("Ya existe una cuenta con este email, ingresa con Google."));
        QVERIFY(!social.firebase->currentUser());
    }

    void deletingAGoogleAccount()
    {
        Social social;
        QVERIFY(social.signInWithGoogle());
        // Copied now, because after the deletion there is no current user left to ask.
        const QString uid = social.firebase->currentUser()->uid;
        QVERIFY(runSync(social.backend.auth->deleteAccount()));
        // Deleting a Google account does not open the web window that the Apple deletion goes
        // through.
        QVERIFY(social.webAuth.opened.isEmpty());
        QCOMPARE(social.providers().deletedUserIds, QStringList{QString::fromLatin1(devdemo::therapistId)});
        // The account has to be gone from Firebase as well as from the service, so both are
        // checked on the server.
        QVERIFY(!social.providers().firebaseAccount(uid));
        QVERIFY(!social.firebase->currentUser());
        QVERIFY(!social.backend.auth->heldRefreshToken());
    }

    void deletingAnAppleAccountAsksAppleAgain()
    {
        Social social;
        social.appleAuthorises(QString::fromLatin1(devdemo::patientEmail));
        QVERIFY(runSync(social.backend.auth->signInWithApple()));
        // Closing Apple's window deletes nothing.
        social.webAuth.answer = {};
        QVERIFY(!runSync(social.backend.auth->deleteAccount()));
        QVERIFY(social.backend.auth->heldRefreshToken());
        QVERIFY(social.providers().deletedUserIds.isEmpty());
        // With Apple's confirmation the account goes.
        social.appleAuthorises(QString::fromLatin1(devdemo::patientEmail));
        QVERIFY(runSync(social.backend.auth->deleteAccount()));
        QCOMPARE(social.providers().deletedUserIds, QStringList{QString::fromLatin1(devdemo::patientId)});
        // Three windows in all: one for the sign-in, one for the deletion she closed and one for
        // the deletion she confirmed.
        QCOMPARE(social.webAuth.opened.size(), 3);
        QVERIFY(!social.backend.auth->heldRefreshToken());
    }

    void aRefusedDeletionKeepsTheSession()
    {
        Social social;
        QVERIFY(social.signInWithGoogle());
        // The service answers the next deletion request with a 500, and the text in that reply is
        // the one that must reach the person.
        social.backend.server.faults().answerNext("/api/app/cuenta/eliminar-mi-cuenta",
                                                  DevReply::error(500, QStringLiteral("No se pudo eliminar la cuenta.")));
        auto outcome = start(social.backend.auth->deleteAccount());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(failureText(outcome->error), QStringLiteral("No se pudo eliminar la cuenta."));
        QVERIFY(social.backend.auth->heldRefreshToken());
        // The Firebase user must still be there too, so that she can go on using the account or
        // try the deletion again.
        QVERIFY(social.firebase->currentUser());
    }

    // The locator drops the Firebase instance a flow looked up while the flow
    // waits for the provider's browser: the flow ends with its text and the
    // session stays as it was, instead of calling into the freed instance.
    void aFlowOutlivesTheFirebaseItStartedWith_data()
    {
        // The two rows wait in different places: the proof waits for the browser with Google, the
        // deletion for Apple's window.
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("proving the locked session") << false << QStringLiteral("No se pudo comprobar la cuenta de esta sesión.");
        QTest::newRow("deleting an Apple account") << true << QStringLiteral("No hay una sesión de Firebase activa.");
    }

    void aFlowOutlivesTheFirebaseItStartedWith()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, expected);
        Social social;
        // In the deletion the swap happens inside a callback; this flag proves that it really ran,
        // as the test would show nothing without it.
        bool replaced = false;
        const auto replaceFirebase = [&] {
            RestFirebaseAuth::Dependencies deps;
            deps.transport = &social.backend.transport;
            deps.clock = &social.backend.time;
            deps.storage = &social.backend.storage;
            deps.apiKey = DevIdentityProviders::firebaseApiKey();
            deps.authBaseUrl = QUrl(social.backend.server.baseUrl().toString() + QStringLiteral("identitytoolkit/v1/"));
            deps.secureTokenBaseUrl =
                QUrl(social.backend.server.baseUrl().toString() + QStringLiteral("securetoken/v1/"));
            // The fixture's pointer moves to the new instance as well, since the locator frees the
            // old one during the replacement.
            social.firebase = new RestFirebaseAuth(deps);
            core::locator().replace<FirebaseAuth>(social.firebase);
            replaced = true;
        };
        std::shared_ptr<testing_support::Outcome<bool>> outcome;
        if (deleting) {
            social.appleAuthorises(QString::fromLatin1(devdemo::patientEmail));
            QVERIFY(runSync(social.backend.auth->signInWithApple()));
            // Apple's window answers while the deletion waits for it.
            const auto authorise = social.webAuth.answer;
            // Set only after the sign-in, so the swap strikes the deletion alone. The earlier
            // callback is captured by value because this lambda outlives the block it is created
            // in.
            social.webAuth.answer = [&, authorise](const QUrl &opened) {
                replaceFirebase();
                return authorise(opened);
            };
            outcome = start(social.backend.auth->deleteAccount());
        } else {
            QVERIFY(social.signInWithGoogle());
            outcome = start(social.backend.auth->confirmSessionWithProvider());
            // A recorded address shows that the flow has reached the browser and is waiting there;
            // swapping earlier could let it start with the new instance.
            QVERIFY(spinUntil([&] { return !social.browserOpened.isEmpty(); }));
            replaceFirebase();
            QVERIFY(social.completeGoogle());
        }
        const QString before = *social.backend.auth->heldRefreshToken();
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(replaced);
        QCOMPARE(failureText(outcome->error), expected);
        // Losing the Firebase instance must cost only this one flow: the token held before it
        // ended is still the one in use.
        QCOMPARE(*social.backend.auth->heldRefreshToken(), before);
        QVERIFY(social.providers().deletedUserIds.isEmpty());
    }

    void theLockedSessionProvesItselfWithGoogle()
    {
        Social social;
        QVERIFY(social.signInWithGoogle());
        AuthPrivacySession session(*social.backend.auth);
        QCOMPARE(session.proofKind(), IdentityProofKind::google);
        const QString before = *social.backend.auth->heldRefreshToken();

        auto same = start(session.proveWithProvider());
        QVERIFY(social.completeGoogle());
        QVERIFY(spinUntil([&] { return same->done; }));
        QVERIFY(same->value->verified);
        // A successful proof renews the session, so the refresh token has to differ from the one
        // held before.
        QVERIFY(*social.backend.auth->heldRefreshToken() != before);

        // Another Google account proves nothing and changes nothing.
        const QString kept = *social.backend.auth->heldRefreshToken();
        const QString uid = social.firebase->currentUser()->uid;
        // From here on Google answers with the patient's account, while the session still belongs
        // to the therapist.
        social.providers().googleEmail = QString::fromLatin1(devdemo::patientEmail);
        auto other = start(session.proveWithProvider());
        QVERIFY(social.completeGoogle());
        QVERIFY(spinUntil([&] { return other->done; }));
        QVERIFY(!other->value->verified);
        QCOMPARE(other->value->errorText, QStringLiteral("Esa cuenta no es la de esta sesión."));
        QCOMPARE(*social.backend.auth->heldRefreshToken(), kept);
        // The other account must not take the place of the signed-in Firebase user either.
        QCOMPARE(social.firebase->currentUser()->uid, uid);

        // Refusing consent is a cancellation: no text.
        social.providers().googleConsents = false;
        auto refused = start(session.proveWithProvider());
        QVERIFY(spinUntil([&] { return !social.browserOpened.isEmpty(); }));
        // Played by hand instead of through completeGoogle, so the status of the returned page has
        // no say in this step.
        social.browser.get(social.browser.consent(social.browserOpened.takeFirst()));
        QVERIFY(spinUntil([&] { return refused->done; }));
        // The cancelled flag tells a refusal apart from a failed proof, which leaves a text to
        // show.
        QVERIFY(refused->value->cancelled);
        QVERIFY(refused->value->errorText.isEmpty());
    }
};

// No widgets are involved, as the browser and Apple's window are both played in code, so an
// application without a GUI is enough.
QTEST_GUILESS_MAIN(TestSocialSignIn)
#include "test_social_sign_in.moc"
