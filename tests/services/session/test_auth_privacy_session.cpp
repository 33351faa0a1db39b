/*
 * Checks the session object a privacy lock uses to have the signed-in person prove who they are.
 * AuthPrivacySession wraps the AuthService of the test back-end, so a proof is a real password
 * grant at /connect/token and its effects show in the tokens that service holds. Each case signs
 * the demo therapist in through the back-end, then acts through the wrapper and compares the
 * result with the tokens, the account id or the listener's calls.
 */
#include "services/session/auth_privacy_session.h"

#include "support/auth_backend.h"
#include "support/run_sync.h"

#include <QTest>

using testing_support::AuthBackend;
using testing_support::runSync;

class TestAuthPrivacySession : public QObject
{
    Q_OBJECT

private slots:
    void anEmailAccountProvesItselfWithItsPassword_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("trouble");
        QTest::newRow("its password") << "" << QString::fromLatin1(devdemo::password) << true << "" << "";
        // The lock asked for the password alone, so the refusal speaks of it alone.
        QTest::newRow("a wrong password") << "" << "otra-clave" << false << "Contraseña incorrecta." << "";
        QTest::newRow("the token service failing") << "" << QString::fromLatin1(devdemo::password) << false
                                                   << "Servicio caído." << "500";
        // The connection closing unanswered: the person learns why, not Qt's words.
        QTest::newRow("the back-end away") << "" << QString::fromLatin1(devdemo::password) << false
                                           << "Para desbloquear con la contraseña hace falta conexión. "
                                              "Revisá tu conexión e intentá de nuevo."
                                           << "drop";
    }

    void anEmailAccountProvesItselfWithItsPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, verified);
        QFETCH(QString, error);
        QFETCH(QString, trouble);
        AuthBackend backend;
        // Signing in comes before the faults are armed, so the failure meets the proof's own
        // request and not this one.
        backend.signIn(devdemo::therapistEmail);
        AuthPrivacySession session(*backend.auth);
        QCOMPARE(session.proofKind(), IdentityProofKind::password);
        QCOMPARE(session.email(), std::optional<QString>(QString::fromLatin1(devdemo::therapistEmail)));
        // Kept to tell afterwards whether the pair was replaced. The request log is then emptied
        // so that the single grant counted below can only be the proof's.
        const QString before = *backend.auth->heldRefreshToken();
        backend.server.clearRequests();
        if (trouble == QStringLiteral("500"))
            backend.server.faults().answerNext("/connect/token", DevReply::error(500, QStringLiteral("Servicio caído.")));
        else if (trouble == QStringLiteral("drop"))
            backend.server.faults().drop("/connect/token");

        const IdentityProofResult result = runSync(session.provePassword(password));
        QCOMPARE(result.verified, verified);
        QCOMPARE(result.errorText, error);
        const auto grants = backend.server.requestsTo("/connect/token");
        QCOMPARE(grants.size(), 1);
        // provePassword() is given the password alone; the user name comes from the session that
        // is already open.
        QCOMPARE(grants.first().formValue(QStringLiteral("username")), QString::fromLatin1(devdemo::therapistEmail));
        QCOMPARE(grants.first().formValue(QStringLiteral("grant_type")), QStringLiteral("password"));
        // A proof renews the pair; a refusal leaves it as it was.
        QCOMPARE(*backend.auth->heldRefreshToken() != before, verified);
        // Whether the proof succeeds, is refused or never gets an answer, the session stays with
        // the same account.
        QCOMPARE(backend.auth->userId(), std::optional<QString>(QString::fromLatin1(devdemo::therapistId)));
    }

    // A correct password is not enough: the account the server answers for must also be the one
    // signed in. Otherwise unlocking could switch the app to somebody else's session.
    void anotherAccountsPairIsNeverAdopted()
    {
        AuthBackend backend;
        backend.signIn(devdemo::therapistEmail);
        const QString refresh = *backend.auth->heldRefreshToken();
        // The server answers for another account (as a changed e-mail could).
        DevUser patient = *backend.server.store().userBySignInName(QString::fromLatin1(devdemo::patientEmail));
        DevUser therapist = *backend.server.store().userBySignInName(QString::fromLatin1(devdemo::therapistEmail));
        // The patient takes over the therapist's address, so the e-mail the session sends now
        // leads to the patient. The therapist is stored under a new address first, which keeps the
        // two from sharing one in the store.
        patient.email = therapist.email;
        therapist.email = QStringLiteral("antes@halvora.app");
        backend.server.store().updateUser(therapist);
        backend.server.store().updateUser(patient);

        AuthPrivacySession session(*backend.auth);
        const IdentityProofResult result = runSync(session.provePassword(QString::fromLatin1(devdemo::password)));
        QVERIFY(!result.verified);
        // The text speaks of the account and not of the password, so the grant itself went through
        // and the answer was turned down afterwards. The held refresh token and the user id must
        // be those from before the attempt.
        QCOMPARE(result.errorText, QStringLiteral("Esa cuenta no es la de esta sesión."));
        QCOMPARE(*backend.auth->heldRefreshToken(), refresh);
        QCOMPARE(backend.auth->userId(), std::optional<QString>(QString::fromLatin1(devdemo::therapistId)));
    }

    void theLockTakesTheSessionsListener()
    {
        AuthBackend backend;
        AuthPrivacySession session(*backend.auth);
        QList<bool> told;
        // The sign-in below goes through the AuthService directly and the sign-out through the
        // wrapper; the listener hears both, once each, as true and then false.
        session.setSessionListener([&](bool signedIn) { told.append(signedIn); });
        QVERIFY(!session.isAuthenticated());
        backend.signIn(devdemo::therapistEmail);
        QVERIFY(session.isAuthenticated());
        runSync(session.logout());
        QVERIFY(!session.isAuthenticated());
        QCOMPARE(told, (QList<bool>{true, false}));
    }
};

QTEST_GUILESS_MAIN(TestAuthPrivacySession)
#include "test_auth_privacy_session.moc"
