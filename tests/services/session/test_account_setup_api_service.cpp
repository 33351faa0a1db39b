/*
 * Checks how an account's role is read, chosen and applied for, and how strictly the replies are
 * parsed. The first cases sign a demo account in to a back-end of their own, call the service
 * through runSync, and compare both the returned status and the requests the server recorded. The
 * last cases hand JSON straight to the readers, with no server, to fix which kinds of value are
 * accepted and which throw.
 */
#include "services/session/account_setup_api_service.h"

#include "support/run_sync.h"
#include "support/signed_in_app.h"

#include <QTest>

using models::AccountSetupStatusDto;
using testing_support::runSync;
using testing_support::SignedInApp;

class TestAccountSetupApiService : public QObject
{
    Q_OBJECT

private slots:
    void theStatusOfEachKindOfAccount_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("isTherapist");
        QTest::addColumn<bool>("isRejected");
        QTest::addColumn<bool>("isPatient");
        QTest::addColumn<bool>("needsRoleChoice");
        QTest::newRow("therapist") << devdemo::therapistEmail << true << false << false << false;
        // An application in review or rejected still counts as a therapist's; only isRejected
        // tells the rejected one apart.
        QTest::newRow("therapist in review") << devdemo::reviewTherapistEmail << true << false << false << false;
        QTest::newRow("therapist rejected") << devdemo::rejectedTherapistEmail << true << true << false << false;
        // A new account already reports itself as a patient, so isPatient alone does not show that
        // a role was chosen; needsRoleChoice does.
        QTest::newRow("new account") << devdemo::newAccountEmail << false << false << true << true;
        QTest::newRow("patient") << devdemo::patientEmail << false << false << true << false;
    }

    void theStatusOfEachKindOfAccount()
    {
        QFETCH(QString, email);
        QFETCH(bool, isTherapist);
        QFETCH(bool, isRejected);
        QFETCH(bool, isPatient);
        QFETCH(bool, needsRoleChoice);
        SignedInApp backend;
        backend.signIn(email);
        AccountSetupApiService &service = backend.accountSetup();
        const AccountSetupStatusDto status = runSync(service.getStatus());
        QCOMPARE(status.isTherapist(), isTherapist);
        QCOMPARE(status.isRejected(), isRejected);
        QCOMPARE(status.isPatient(), isPatient);
        QCOMPARE(status.needsRoleChoice(), needsRoleChoice);
    }

    void choosingThePatientRoleMakesTheAccountAPatients()
    {
        SignedInApp backend;
        backend.signIn(devdemo::newAccountEmail);
        AccountSetupApiService &service = backend.accountSetup();
        const AccountSetupStatusDto status = runSync(service.choosePatient());
        QVERIFY(status.isPatient());
        // This is the flag that changes: the same account answered isPatient before the choice
        // too, as the table above shows.
        QVERIFY(!status.needsRoleChoice());
        const auto requests = backend.server.requestsTo("/api/app/account-setup/choose-patient");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QVERIFY(requests.first().body.isEmpty());
        // Asking again shows that the server kept the choice, and that the first reply was not
        // just an echo.
        QVERIFY(runSync(service.getStatus()).isPatient());
    }

    void anApplicationSendsItsFieldsInOrder()
    {
        SignedInApp backend;
        backend.signIn(devdemo::newAccountEmail);
        AccountSetupApiService &service = backend.accountSetup();
        // Designated initializers must follow the order of declaration in the struct, which is not
        // the order in which the fields are sent.
        runSync(service.applyAsTherapist({.country = "UY",
                                          .documentoIdentidad = "4.123.456-7",
                                          .fullName = "Valentina Rodríguez",
                                          .numeroCajaProfesional = "12345",
                                          .phoneNumber = "+59899111222"}));
        const auto request = backend.server.requestsTo("/api/app/account-setup/apply-as-therapist").first();
        QVERIFY(request.json);
        // The comparison is on text, so it fixes the order of the keys as well as their values.
        // The expected order is not alphabetical: documentoIdentidad goes last.
        QCOMPARE(QByteArray::fromStdString(request.json->dump()),
                 QByteArray(R"({"country":"UY","fullName":"Valentina Rodríguez","phoneNumber":"+59899111222",)"
                            R"("numeroCajaProfesional":"12345","documentoIdentidad":"4.123.456-7"})"));
        QVERIFY(runSync(service.getStatus()).isTherapist());
    }

    void aRefusedRequestReachesTheCaller()
    {
        SignedInApp backend;
        backend.signIn(devdemo::therapistEmail);
        // Both kinds of token are revoked, so the session cannot be renewed behind the call and
        // the refusal has to come out as an HttpFailure.
        backend.server.revokeAccessTokens();
        backend.server.revokeRefreshTokens();
        AccountSetupApiService &service = backend.accountSetup();
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(service.getStatus()));
    }

    void theStatusReaderIsStrictAboutKinds_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        // A missing flag and a null one both read as false. Any other kind than a boolean is
        // refused, not converted: 1 and "true" throw.
        QTest::newRow("every flag missing") << QByteArray("{}") << true;
        QTest::newRow("nulls") << QByteArray(R"({"isPatient":null,"reviewStatus":null,"accountKind":null})") << true;
        QTest::newRow("review status of any kind") << QByteArray(R"({"reviewStatus":3})") << true;
        QTest::newRow("a number for a flag") << QByteArray(R"({"isPatient":1})") << false;
        QTest::newRow("a text for a flag") << QByteArray(R"({"isRejected":"true"})") << false;
        QTest::newRow("a number for the kind") << QByteArray(R"({"accountKind":2})") << false;
        QTest::newRow("a text for in review") << QByteArray(R"({"isInReview":"no"})") << false;
        QTest::newRow("not an object") << QByteArray("[]") << false;
    }

    void theStatusReaderIsStrictAboutKinds()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        const auto json = core::parseJson(body);
        // Every row is valid JSON, "[]" included, so a refusal further down comes from the record
        // reader and not from the parser.
        QVERIFY(json);
        bool read = true;
        try {
            const AccountSetupStatusDto status = AccountSetupStatusDto::fromJson(*json);
            // No readable row sets a flag, so all four answers must be false, also when
            // reviewStatus holds a number.
            QVERIFY(!status.isPatient() && !status.isTherapist() && !status.needsRoleChoice() && !status.isRejected());
        } catch (const core::JsonTypeError &) {
            read = false;
        }
        QCOMPARE(read, readable);
    }

    void theApplicationReplyIsCheckedButKeepsNothing()
    {
        const auto good = core::parseJson(R"({"fullName":"Ana","professionalSlug":null,"reviewStatus":1})");
        // The result is dropped on purpose: returning without an exception is the whole check. A
        // null slug and a numeric reviewStatus pass, while a number for the email below does not.
        models::ApplyAsTherapistResultDto::fromJson(*good);
        const auto bad = core::parseJson(R"({"email":42})");
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, models::ApplyAsTherapistResultDto::fromJson(*bad));
    }
};

QTEST_MAIN(TestAccountSetupApiService)
#include "test_account_setup_api_service.moc"
