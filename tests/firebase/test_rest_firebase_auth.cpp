#include "firebase/rest_firebase_auth.h"

#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_store.h"
#include "platform/network_transport.h"
#include "support/run_sync.h"

#include <QTest>

using testing_support::runSync;

namespace {

struct Firebase {
    Firebase()
    {
        server.listen();
        server.setClock([this] { return time.nowUtcMs(); });
    }

    std::unique_ptr<RestFirebaseAuth> make()
    {
        RestFirebaseAuth::Dependencies deps;
        deps.transport = &transport;
        deps.clock = &time;
        deps.storage = &storage;
        deps.apiKey = DevIdentityProviders::firebaseApiKey();
        deps.authBaseUrl = QUrl(server.baseUrl().toString() + QStringLiteral("identitytoolkit/v1/"));
        deps.secureTokenBaseUrl = QUrl(server.baseUrl().toString() + QStringLiteral("securetoken/v1"));
        auto auth = std::make_unique<RestFirebaseAuth>(deps);
        runSync(auth->loaded());
        return auth;
    }

    FirebaseCredential google(const QString &email)
    {
        DevIdentityProviders &providers = server.identityProviders();
        return FirebaseCredential::google(providers.issueGoogleIdToken(email), providers.issueGoogleAccessToken());
    }

    // Whether the stand-in's exchange takes this ID token (it only takes those it minted).
    bool exchangeable(const QString &idToken)
    {
        return server.firebaseIdentities().userFor(idToken).has_value();
    }

    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport transport{time};
    FakeSecureStore storage{&time};
};

QString codeOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FirebaseAuthException &e) {
        return e.code();
    } catch (...) {
        return QStringLiteral("<another error>");
    }
}

template<typename T>
std::exception_ptr failureOf(core::Task<T> task)
{
    try {
        runSync(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

class TestRestFirebaseAuth : public QObject
{
    Q_OBJECT

private slots:
    void signInKeepsTheUserAcrossRestarts()
    {
        Firebase firebase;
        auto auth = firebase.make();
        QVERIFY(!auth->currentUser());
        const FirebaseUser user = runSync(auth->signInWithCredential(firebase.google(QString::fromLatin1(devdemo::therapistEmail))));
        QVERIFY(!user.uid.isEmpty());
        QCOMPARE(user.providerIds, QStringList{"google.com"});
        QCOMPARE(user.email, QString::fromLatin1(devdemo::therapistEmail));
        const auto request = firebase.server.requestsTo("/identitytoolkit/v1/accounts:signInWithIdp").first();
        QCOMPARE(request.queryValue("key"), std::optional<QString>(DevIdentityProviders::firebaseApiKey()));
        QCOMPARE(QString::fromStdString((*request.json)["requestUri"].get<std::string>()), QStringLiteral("http://localhost"));
        QVERIFY((*request.json)["returnSecureToken"].get<bool>());
        const QString first = *runSync(auth->getIdToken(false));
        QVERIFY(firebase.exchangeable(first));
        QVERIFY(firebase.storage.values.contains(QString::fromLatin1(RestFirebaseAuth::kStorageKey)));

        // A new start reads the stored user and renews its ID token.
        auto restarted = firebase.make();
        QCOMPARE(restarted->currentUser()->uid, user.uid);
        QCOMPARE(restarted->currentUser()->providerIds, QStringList{"google.com"});
        const QString renewed = *runSync(restarted->getIdToken(false));
        QVERIFY(renewed != first);
        QVERIFY(firebase.exchangeable(renewed));
        QCOMPARE(firebase.server.requestsTo("/securetoken/v1/token").size(), 1);
    }

    void theIdTokenIsRenewedWhenOldOrWhenAsked()
    {
        Firebase firebase;
        auto auth = firebase.make();
        runSync(auth->signInWithCredential(firebase.google(QString::fromLatin1(devdemo::therapistEmail))));
        const QString first = *runSync(auth->getIdToken(false));
        QCOMPARE(*runSync(auth->getIdToken(false)), first);
        QCOMPARE(firebase.server.requestsTo("/securetoken/v1/token").size(), 0);
        const QString forced = *runSync(auth->getIdToken(true));
        QVERIFY(forced != first);
        firebase.time.advance(3600'000 - RestFirebaseAuth::kExpiryMarginMs);
        const QString later = *runSync(auth->getIdToken(false));
        QVERIFY(later != forced);
        QCOMPARE(firebase.server.requestsTo("/securetoken/v1/token").size(), 2);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("forged");
        QTest::addColumn<QString>("code");
        QTest::newRow("e-mail of another provider") << "otra@halvora.app" << false << "account-exists-with-different-credential";
        QTest::newRow("a credential Google never gave") << "demo@halvora.app" << true << "invalid-credential";
    }

    void refusals()
    {
        QFETCH(QString, email);
        QFETCH(bool, forged);
        QFETCH(QString, code);
        Firebase firebase;
        firebase.server.identityProviders().conflictingEmails.insert(QStringLiteral("otra@halvora.app"));
        auto auth = firebase.make();
        FirebaseCredential credential = firebase.google(email);
        if (forged)
            credential.idToken = QStringLiteral("forged");
        QCOMPARE(codeOf(failureOf(auth->signInWithCredential(credential))), code);
        QVERIFY(!auth->currentUser());
        QVERIFY(!firebase.storage.values.contains(QString::fromLatin1(RestFirebaseAuth::kStorageKey)));
    }

    void reauthenticationMustBeTheSameUser()
    {
        Firebase firebase;
        auto auth = firebase.make();
        const FirebaseUser user =
            runSync(auth->signInWithCredential(firebase.google(QString::fromLatin1(devdemo::therapistEmail))));
        runSync(auth->reauthenticateWithCredential(firebase.google(QString::fromLatin1(devdemo::therapistEmail))));
        QCOMPARE(auth->currentUser()->uid, user.uid);
        QCOMPARE(codeOf(failureOf(auth->reauthenticateWithCredential(
                     firebase.google(QString::fromLatin1(devdemo::patientEmail))))),
                 QStringLiteral("user-mismatch"));
        QCOMPARE(auth->currentUser()->uid, user.uid);
    }

    void displayNameDeletionAndSignOut()
    {
        Firebase firebase;
        auto auth = firebase.make();
        const FirebaseUser user =
            runSync(auth->signInWithCredential(firebase.google(QString::fromLatin1(devdemo::therapistEmail))));
        runSync(auth->updateDisplayName(QStringLiteral("Lucía")));
        QCOMPARE(auth->currentUser()->displayName, QStringLiteral("Lucía"));
        QCOMPARE(firebase.server.identityProviders().firebaseAccount(user.uid)->displayName, QStringLiteral("Lucía"));
        QCOMPARE(codeOf(failureOf(auth->revokeTokenWithAuthorizationCode(QStringLiteral("c")))),
                 QStringLiteral("unimplemented"));

        runSync(auth->deleteUser());
        QVERIFY(!auth->currentUser());
        QVERIFY(!firebase.server.identityProviders().firebaseAccount(user.uid));
        QVERIFY(!firebase.storage.values.contains(QString::fromLatin1(RestFirebaseAuth::kStorageKey)));

        runSync(auth->signInWithCredential(firebase.google(QString::fromLatin1(devdemo::therapistEmail))));
        runSync(auth->signOut());
        QVERIFY(!auth->currentUser());
        QVERIFY(!runSync(auth->getIdToken(false)).has_value());
        QVERIFY(!firebase.storage.values.contains(QString::fromLatin1(RestFirebaseAuth::kStorageKey)));
    }

    void codesOfTheRestMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::newRow("idp") << "INVALID_IDP_RESPONSE" << "invalid-credential";
        QTest::newRow("disabled provider") << "OPERATION_NOT_ALLOWED" << "operation-not-allowed";
        QTest::newRow("old credential") << "CREDENTIAL_TOO_OLD_LOGIN_AGAIN" << "requires-recent-login";
        QTest::newRow("unknown") << "SOMETHING_NEW" << "internal-error";
    }

    void codesOfTheRestMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, code);
        QCOMPARE(RestFirebaseAuth::codeForMessage(message), code);
    }
};

QTEST_GUILESS_MAIN(TestRestFirebaseAuth)
#include "test_rest_firebase_auth.moc"
