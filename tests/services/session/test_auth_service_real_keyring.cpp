// The stored session in a real keyring (a private session bus and GNOME
// keyring of this suite's own; skipped where the machine has neither): after
// a sign-out no start signs anyone in, whether the keyring worked, locked
// while she was signed in, or was locked when the program started and held
// an earlier run's session.

#include "auth_service_rig.h"

#include "platform/chunked_secure_store.h"
#include "platform/keychain_secure_store.h"
#include "support/private_keyring.h"

#include <QTest>

using testing_support::PrivateKeyring;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

class TestAuthServiceRealKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        runAsTheProduct();
        _keyring = std::make_unique<PrivateKeyring>();
        if (!_keyring->start())
            _keyring.reset();
    }
    void cleanupTestCase() { _keyring.reset(); }
    void cleanup() { forgetTheCaseServices(); }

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
        if (!_keyring)
            QSKIP("no dbus-daemon and gnome-keyring-daemon on this machine");
        PrivateKeyring &secrets = *_keyring;
        if (secrets.locked())
            QVERIFY(secrets.unlock());
        platform::ChunkedSecureStore store(std::make_unique<platform::KeychainSecureStore>(
            QStringLiteral("HalvoraTests-session-%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0))));
        Session s;
        s.keyring = &store;

        AuthService *auth = &s.make();
        if (keyring == QStringLiteral("locked at start")) {
            runSync(auth->loginWithPassword(QString::fromLatin1(devdemo::reviewTherapistEmail),
                                            QString::fromLatin1(devdemo::password)));
            if (!stored(store))
                QSKIP("the keyring on this machine does not keep values (no Secret Service client library)");
            s.auth.reset();
            QVERIFY(secrets.lock());
            auth = &s.make();
            runSync(auth->tokensLoaded());
            QVERIFY(!auth->heldRefreshToken());
        }
        s.signInTherapist();
        QCOMPARE(auth->userId(), std::optional<QString>(QString::fromLatin1(devdemo::therapistId)));
        if (keyring != QStringLiteral("locked at start") && !stored(store))
            QSKIP("the keyring on this machine does not keep values (no Secret Service client library)");
        if (keyring == QStringLiteral("locked at sign-out"))
            QVERIFY(secrets.lock());

        auto signedOut = start(auth->logout());
        QVERIFY(spinUntil([&] { return signedOut->done; }, 30'000));
        QVERIFY(!signedOut->error);
        QVERIFY(!auth->heldRefreshToken());
        QCOMPARE(auth->storedSessionLeftBehind(), keyring != QStringLiteral("working"));

        // Unlocked, and Halvora started again: nobody is signed in, and the
        // keyring holds no session any more.
        if (secrets.locked())
            QVERIFY(secrets.unlock());
        AuthService &next = s.make();
        QCOMPARE(runSync(next.ensureSession()), false);
        QVERIFY(!next.userId());
        QVERIFY(!stored(store));
    }

    // Last, as it ends the keyring: a session bus with no keyring service on
    // it (a desktop without one). Nothing is stored, so the start asks to
    // sign in, and the sign-out ends without a word of a session left here.
    void aBusWithoutAKeyringServiceTellsOfNoStoredSession()
    {
        if (!_keyring)
            QSKIP("no dbus-daemon and gnome-keyring-daemon on this machine");
        QVERIFY(_keyring->stopKeyringService());
        platform::ChunkedSecureStore store(std::make_unique<platform::KeychainSecureStore>(
            QStringLiteral("HalvoraTests-session-%1-no-service").arg(QCoreApplication::applicationPid())));
        Session s;
        s.keyring = &store;
        AuthService *auth = &s.make();
        QCOMPARE(runSync(auth->ensureSession()), false);
        s.signInTherapist();
        QCOMPARE(auth->userId(), std::optional<QString>(QString::fromLatin1(devdemo::therapistId)));
        auto signedOut = start(auth->logout());
        QVERIFY(spinUntil([&] { return signedOut->done; }, 30'000));
        QVERIFY(!signedOut->error);
        QVERIFY(!auth->heldRefreshToken());
        QVERIFY(!auth->storedSessionLeftBehind());
        // Nor does a session the service refuses, going by clearTokens itself.
        runSync(auth->setTokens(QStringLiteral("a"), QStringLiteral("r")));
        auto cleared = start(auth->clearTokens());
        QVERIFY(spinUntil([&] { return cleared->done; }, 30'000));
        QVERIFY(!cleared->error);
        QVERIFY(!auth->storedSessionLeftBehind());
    }

private:
    static bool stored(SecureStore &store)
    {
        auto read = start(store.read(QString::fromLatin1(AuthService::kRefreshTokenKey)));
        if (!spinUntil([&] { return read->done; }, 10'000) || read->error)
            return false;
        return read->value->has_value();
    }

    std::unique_ptr<PrivateKeyring> _keyring;
};

QTEST_GUILESS_MAIN(TestAuthServiceRealKeyring)
#include "test_auth_service_real_keyring.moc"
