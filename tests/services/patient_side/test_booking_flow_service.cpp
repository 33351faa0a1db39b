#include "services/patient_side/booking_flow_service.h"

#include "services/agenda/booking_api_service.h"
#include "support/run_sync.h"
#include "support/signed_in_app.h"

#include <QTest>

using testing_support::runSync;
using testing_support::SignedInApp;

namespace {
std::optional<QString> none()
{
    return std::nullopt;
}
} // namespace

class TestBookingFlowService : public QObject
{
    Q_OBJECT

private slots:
    void whichAddressesCarryAnIntakeTarget_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("carries");
        // The links the product builds.
        QTest::newRow("intake link") << "https://app.halvora.com/?formId=F1" << true;
        QTest::newRow("intake link, old key") << "https://app.halvora.com/?formularioId=F1" << true;
        QTest::newRow("therapist page") << "https://app.halvora.com/lucia-fernandez" << true;
        QTest::newRow("therapist page under app") << "https://app.halvora.com/app/lucia-fernandez" << true;
        QTest::newRow("intake path") << "https://app.halvora.com/intake/F1" << true;
        QTest::newRow("intake path under app") << "https://app.halvora.com/APP/intake/F1" << true;
        QTest::newRow("query slug") << "https://app.halvora.com/?slug=mi-consultorio" << true;
        QTest::newRow("fragment query slug") << "https://app.halvora.com/#/?slug=mi-consultorio" << true;
        QTest::newRow("fragment query form") << "https://app.halvora.com/#/login?formId=F1" << true;
        QTest::newRow("fragment slug") << "https://app.halvora.com/#/mi-consultorio" << true;
        QTest::newRow("halvora address") << "halvora:?formId=F1" << true;
        // Nothing to capture.
        QTest::newRow("bare address") << "https://app.halvora.com/" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("empty form id") << "https://app.halvora.com/?formId=" << false;
        QTest::newRow("empty form id wins over the old key") << "https://app.halvora.com/?formId=&formularioId=F1"
                                                             << false;
        QTest::newRow("slug app") << "https://app.halvora.com/?slug=App" << false;
        QTest::newRow("empty slug") << "https://app.halvora.com/?slug=" << false;
        QTest::newRow("reserved page") << "https://app.halvora.com/Login" << false;
        QTest::newRow("app alone") << "https://app.halvora.com/app/" << false;
        QTest::newRow("intake without form") << "https://app.halvora.com/intake" << false;
        QTest::newRow("Intake is case-sensitive") << "https://app.halvora.com/Intake/F1" << false;
        QTest::newRow("patient invitation") << "https://app.halvora.com/p/lucia/1234" << false;
        QTest::newRow("screen in fragment") << "https://app.halvora.com/#/today-view" << false;
        QTest::newRow("reserved in fragment") << "https://app.halvora.com/#/agenda" << false;
        QTest::newRow("two fragment pieces") << "https://app.halvora.com/#/a/b" << false;
        QTest::newRow("a working folder") << QUrl::fromLocalFile("/home/ana/Halvora").toString() << false;
        // Why a working folder is never read as a launch address: a folder one
        // level down looks like a therapist's page.
        QTest::newRow("a folder one level down") << QUrl::fromLocalFile("/opt").toString() << true;
    }

    void whichAddressesCarryAnIntakeTarget()
    {
        QFETCH(QString, address);
        QFETCH(bool, carries);
        QCOMPARE(BookingFlowService::uriCarriesIntakeTarget(QUrl(address)), carries);
    }

    void captureTakesWhatTheAddressNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<std::optional<QString>>("formIdBefore");
        QTest::addColumn<QString>("slugBefore");
        QTest::addColumn<std::optional<QString>>("formId");
        QTest::addColumn<QString>("slug");
        const auto some = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("form id") << "https://app.halvora.com/?formId=F1" << none() << "" << some("F1") << "";
        QTest::newRow("old key") << "https://app.halvora.com/?formularioId=F1" << none() << "" << some("F1") << "";
        QTest::newRow("fragment query slug") << "https://app.halvora.com/#/?slug=mi-consultorio" << none() << ""
                                             << none() << "mi-consultorio";
        QTest::newRow("path slug keeps its case") << "https://app.halvora.com/Lucia-Fernandez" << none() << ""
                                                  << none() << "Lucia-Fernandez";
        QTest::newRow("path form id") << "https://app.halvora.com/app/intake/F9" << none() << "" << some("F9") << "";
        QTest::newRow("query form id wins over the path")
            << "https://app.halvora.com/intake/F9?formId=F1" << none() << "" << some("F1") << "";
        QTest::newRow("an empty query form id still wins")
            << "https://app.halvora.com/intake/F9?formId=" << some("F0") << "" << some("") << "";
        QTest::newRow("slug app is stored empty") << "https://app.halvora.com/?slug=APP" << none() << "old" << none()
                                                  << "";
        QTest::newRow("unnamed values stay") << "https://app.halvora.com/" << some("F0") << "old" << some("F0")
                                             << "old";
        QTest::newRow("slug and form id") << "https://app.halvora.com/?slug=lucia&formId=F1" << none() << ""
                                          << some("F1") << "lucia";
        QTest::newRow("form-encoded values") << "https://app.halvora.com/?slug=mi+consultorio%C3%B1" << none() << ""
                                             << none() << "mi consultorioñ";
        QTest::newRow("fragment slug") << "https://app.halvora.com/#/lucia" << none() << "" << none() << "lucia";
    }

    void captureTakesWhatTheAddressNames()
    {
        QFETCH(QString, address);
        QFETCH(std::optional<QString>, formIdBefore);
        QFETCH(QString, slugBefore);
        QFETCH(std::optional<QString>, formId);
        QFETCH(QString, slug);
        FakeScheduler clock;
        BookingFlowService flow(clock);
        flow.formId = formIdBefore;
        flow.slug = slugBefore;
        runSync(flow.captureInitialUri(QUrl(address)));
        QCOMPARE(flow.formId, formId);
        QCOMPARE(flow.slug, slug);
    }

    void clearingForgetsEverythingButTheModality()
    {
        FakeScheduler clock;
        BookingFlowService flow(clock);
        QCOMPARE(flow.modality, QStringLiteral("Presencial"));
        QVERIFY(!flow.hasIntakeTarget());
        flow.formId = QStringLiteral("F1");
        flow.slug = QStringLiteral("lucia");
        flow.patientName = QStringLiteral("Ana");
        flow.patientEmail = QStringLiteral("ana@example.com");
        flow.hasCompletedIntake = true;
        flow.modality = QStringLiteral("Online");
        flow.bookingAnother = true;
        flow.ensurePrototypeChatSeeded();
        QVERIFY(flow.hasIntakeTarget());

        flow.clearSessionState();
        QVERIFY(!flow.hasIntakeTarget());
        QVERIFY(!flow.formId && flow.slug.isEmpty() && flow.patientName.isEmpty() && !flow.patientEmail);
        QVERIFY(!flow.hasCompletedIntake && !flow.bookingAnother && flow.chatMessages.isEmpty());
        QCOMPARE(flow.modality, QStringLiteral("Online"));

        // An empty form id is no target.
        flow.formId = QString();
        QVERIFY(!flow.hasIntakeTarget());
    }

    void thePortalOfAPatientWithATherapist()
    {
        SignedInApp backend;
        backend.signIn(devdemo::patientEmail);
        BookingApiService &booking = backend.booking();
        BookingFlowService &flow = backend.flow();
        flow.patientName = QStringLiteral("Prefill");

        runSync(flow.loadPatientPortal(&booking));
        QVERIFY(flow.professional);
        QCOMPARE(flow.professional->id(), QString::fromLatin1(devdemo::professionalId));
        QCOMPARE(flow.slug, QString::fromLatin1(devdemo::professionalSlug));
        QVERIFY(flow.form);
        QCOMPARE(flow.patientName, QStringLiteral("Martín"));
        QCOMPARE(flow.patientSurname, QStringLiteral("Pereira"));
        QVERIFY(flow.hasCompletedIntake);
        // Martín's weekly sessions of the demo practice.
        QCOMPARE(flow.reservations.size(),
                 backend.server.store().appointmentsOf(QString::fromLatin1(devdemo::patientId)).size());
        QVERIFY(flow.reservations.size() >= 4);
        QCOMPARE(flow.currentReservation, std::optional(flow.reservations.last()));
        QVERIFY(backend.server.requestsTo("/api/app/public-booking/intake-context").isEmpty());
        // The portal request names no target when the flow holds none.
        QCOMPARE(backend.server.requestsTo("/api/app/public-booking/patient-portal").last().rawQuery, QByteArray());

        QCOMPARE(flow.chatMessages.size(), 2);
        QCOMPARE(flow.chatMessages[0].text(),
                 QStringLiteral("Hola Martín, gracias por completar el formulario. Cuando elijas un horario te confirmo por acá."));
        QCOMPARE(flow.chatMessages[1].text(), QStringLiteral("Este chat es para coordinar turnos con Lucía."));
        QVERIFY(!flow.chatMessages[0].isNotice() && flow.chatMessages[1].isNotice());
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(backend.time.nowUtcMs());
        QCOMPARE(flow.chatMessages[0].time().secsTo(now), 20 * 60);
        QCOMPARE(flow.chatMessages[1].time().secsTo(now), 19 * 60);

        // A second load keeps the chat as it is.
        flow.chatMessages.removeLast();
        runSync(flow.loadPatientPortal(&booking));
        QCOMPARE(flow.chatMessages.size(), 1);
    }

    void withoutATherapistTheIntakeLinkNamesOne()
    {
        SignedInApp backend;
        backend.signIn(devdemo::unassignedPatientEmail);
        BookingApiService &booking = backend.booking();
        BookingFlowService &flow = backend.flow();

        // No target: nothing more is asked.
        runSync(flow.loadPatientPortal(&booking));
        QVERIFY(!flow.professional);
        QVERIFY(backend.server.requestsTo("/api/app/public-booking/intake-context").isEmpty());
        QVERIFY(flow.chatMessages.isEmpty());

        flow.formId = QString::fromLatin1(devdemo::intakeFormId);
        runSync(flow.loadPatientPortal(&booking));
        QVERIFY(flow.professional);
        QCOMPARE(flow.slug, QString::fromLatin1(devdemo::professionalSlug));
        QCOMPARE(flow.form->id(), QString::fromLatin1(devdemo::intakeFormId));
        QVERIFY(!flow.hasCompletedIntake);
        const auto requests = backend.server.requestsTo("/api/app/public-booking/intake-context");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().rawQuery, "formId=" + QByteArray(devdemo::intakeFormId));
        QCOMPARE(flow.chatMessages.size(), 2);
    }

    void aTargetNobodyKnowsIsDropped()
    {
        SignedInApp backend;
        backend.signIn(devdemo::unassignedPatientEmail);
        BookingApiService &booking = backend.booking();
        BookingFlowService &flow = backend.flow();
        flow.formId = QStringLiteral("no-such-form");
        flow.slug = QStringLiteral("nadie");
        runSync(flow.loadPatientPortal(&booking));
        QVERIFY(!flow.professional);
        QVERIFY(!flow.formId);
        QCOMPARE(flow.slug, QString());
        QCOMPARE(backend.server.requestsTo("/api/app/public-booking/patient-portal").last().rawQuery,
                 QByteArray("slug=nadie&formId=no-such-form"));
    }

    void aFailedPortalFallsBackToTheLinkAndNeverFails()
    {
        SignedInApp backend;
        backend.signIn(devdemo::patientEmail);
        BookingApiService &booking = backend.booking();
        BookingFlowService &flow = backend.flow();
        backend.server.revokeAccessTokens();
        backend.server.revokeRefreshTokens();

        flow.slug = QStringLiteral("lucia-fernandez");
        runSync(flow.loadPatientPortal(&booking));
        // Both the portal and the intake context were refused.
        QCOMPARE(backend.server.requestsTo("/api/app/public-booking/intake-context").size(), 1);
        QVERIFY(!flow.professional);
        QVERIFY(!flow.hasIntakeTarget());
    }
};

QTEST_MAIN(TestBookingFlowService)
#include "test_booking_flow_service.moc"
