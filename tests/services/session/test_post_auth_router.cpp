/*
 * Signs demo accounts in to a test application with its own server, lets the router choose the
 * first page, and checks the page stack, the requests the server received and the calls made on
 * the notification service. Tests that expect routing to succeed go through routeOnce, which sets
 * a starting page, routes one way and lets queued events run before it reads the stack. Tests that
 * expect an exception call the router directly, so that they can still look at the stack
 * afterwards. Accounts, faults, revoked tokens and the fake notification service have to be in
 * place before routing, because the router acts on what it finds then.
 */
#include "services/session/post_auth_router.h"

#include "routing/routes.h"
#include "services/account/push_notification_service.h"
#include "support/run_sync.h"
#include "support/signed_in_app.h"

#include <QTest>

using testing_support::runSync;
using testing_support::SignedInApp;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// A notification that opened the application on a session, and one that
// asked for a chat thread before the first screen was chosen.
class FakePush final : public PushNotificationService
{
public:
    // Keeps the calls in the order they came, so one comparison checks which calls were made, how
    // often and in what order.
    QStringList calls;
    std::optional<QString> initialSesionId;

    core::Task<> unregisterDevice() override { co_return; }
    void consumePendingChatNavigation() override { calls << QStringLiteral("consumePendingChatNavigation"); }
    std::optional<QString> takeInitialSesionId() override
    {
        calls << QStringLiteral("takeInitialSesionId");
        // Hands the id over once: the exchange leaves nullopt behind, so a second take finds
        // nothing.
        return std::exchange(initialSesionId, std::nullopt);
    }
};

enum class Way { afterLogin, fromStartup };

// Each way starts from a page that its tests do not expect as the result. The withdrawn account,
// for example, has to end on loginView and is routed from startup, where the stack begins with
// moreView, so a router that did nothing would fail the comparison.
QStringList routeOnce(SignedInApp &app, Way way)
{
    if (way == Way::afterLogin) {
        app.navigation().clearStackAndShow(Routes::loginView);
        runSync(app.router().routeAfterLogin());
    } else {
        app.navigation().clearStackAndShow(Routes::moreView);
        runSync(app.router().routeFromStartup());
    }
    // Work that routing posted to the event loop runs here, before the stack is read.
    QCoreApplication::processEvents();
    return app.navigation().pageStack();
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestPostAuthRouter : public QObject
{
    Q_OBJECT

private slots:
    void everyAccountReachesItsFirstScreen_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("screen");
        // Whether routing itself records the patient role, which shows as one choose-patient
        // request on the server.
        QTest::addColumn<bool>("choosesPatient");
        QTest::newRow("therapist") << devdemo::therapistEmail << "" << Routes::todayView << false;
        // Only a rejected application is sent to the review notice.
        QTest::newRow("therapist in review") << devdemo::reviewTherapistEmail << "" << Routes::todayView << false;
        QTest::newRow("therapist rejected") << devdemo::rejectedTherapistEmail << "" << Routes::inReviewView << false;
        QTest::newRow("new account") << devdemo::newAccountEmail << "" << Routes::roleChooserView << false;
        // The link settles the role: the router records the patient choice with one request. The
        // same account without a link, in the row above, is left to choose on roleChooserView.
        QTest::newRow("new account from an intake link")
            << devdemo::newAccountEmail << devdemo::intakeFormId << Routes::clientPendingIntakeView << true;
        QTest::newRow("patient with therapist") << devdemo::patientEmail << "" << Routes::clientHomeView << false;
        // An intake link wins over the appointments while the intake is not sent.
        QTest::newRow("patient without therapist") << devdemo::unassignedPatientEmail << ""
                                                   << Routes::waitingTherapistView << false;
        // This account is a patient already, so the same link leads to the same page with no
        // choose-patient request.
        QTest::newRow("patient without therapist, from a link")
            << devdemo::unassignedPatientEmail << devdemo::intakeFormId << Routes::clientPendingIntakeView << false;
        QTest::newRow("patient with intake pending") << devdemo::pendingIntakePatientEmail << ""
                                                     << Routes::clientPendingIntakeView << false;
    }

    void everyAccountReachesItsFirstScreen()
    {
        QFETCH(QString, email);
        QFETCH(QString, target);
        QFETCH(QString, screen);
        QFETCH(bool, choosesPatient);
        // Each way gets its own application and server. With a shared one, the new account from a
        // link would already be a patient on the second pass, and the expected choose-patient
        // request would not be sent again.
        for (const Way way : {Way::afterLogin, Way::fromStartup}) {
            SignedInApp app;
            app.signIn(email);
            // With no target the optional form id stays unset, which is not the same as holding an
            // empty string.
            if (!target.isEmpty())
                app.flow().formId = target;
            QCOMPARE(routeOnce(app, way), QStringList{screen});
            QCOMPARE(app.server.requestsTo("/api/app/account-setup/choose-patient").size(), choosesPatient ? 1 : 0);
        }
    }

    // A portal that cannot be read (an error, an answer that is no portal,
    // a gateway that fails without words) says nothing of the patient's therapist,
    // intake or appointments: no page is chosen from it, the patient account
    // goes to the waiting page, which checks again and says it could not
    // (its own tests), and no role is chosen from it either.
    void aPortalThatCannotBeReadChoosesNoPage_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("fault");
        // With a portal that answers, these accounts end on clientHomeView,
        // clientPendingIntakeView and waitingTherapistView. Only the last matches the page
        // expected here, so the first two show that the usual choice was not made.
        const QList<std::pair<const char *, const char *>> accounts{
            {"patient with therapist", devdemo::patientEmail},
            {"patient with intake pending", devdemo::pendingIntakePatientEmail},
            {"patient without therapist", devdemo::unassignedPatientEmail}};
        // Three accounts and three faults give nine rows, and the test routes each row both ways.
        for (const auto &[name, email] : accounts)
            for (const char *fault : {"500", "502 without words", "unreadable"})
                QTest::addRow("%s, %s", name, fault) << QString::fromLatin1(email) << QString::fromLatin1(fault);
    }

    void aPortalThatCannotBeReadChoosesNoPage()
    {
        QFETCH(QString, email);
        QFETCH(QString, fault);
        const QByteArray portal = "/api/app/public-booking/patient-portal";
        for (const Way way : {Way::afterLogin, Way::fromStartup}) {
            SignedInApp app;
            app.signIn(email);
            // The three faults fail at different points: an error status, a 200 whose JSON breaks
            // off in the middle, and a gateway's HTML page with status 502. The second shows that
            // a good status alone does not count as a portal that was read.
            if (fault == QLatin1String("500"))
                app.server.faults().status(portal, 500);
            else if (fault == QLatin1String("unreadable"))
                app.server.faults().answerNext(portal, DevReply::text(200, "{\"professional\": ", "application/json"));
            else
                app.server.faults().answerNext(portal, DevReply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"));
            QCOMPARE(routeOnce(app, way), QStringList{Routes::waitingTherapistView});
            // The patient without a therapist would reach the waiting page even with a readable
            // portal, so the recorded failure is what tells the two cases apart.
            QVERIFY(app.flow().portalLoadFailure());
            // The failed read is not repeated during routing; asking again is left to the waiting
            // page's own check.
            QCOMPARE(app.server.requestsTo(portal).size(), 1);
            QVERIFY(app.server.requestsTo("/api/app/account-setup/choose-patient").isEmpty());
        }
    }

    // Startup begins on moreView, so loginView can only be there because the router showed it. No
    // portal request is made, so the account status alone decides the page.
    void aStatusWithEveryFlagMissingEndsOnTheLoginScreen()
    {
        SignedInApp app;
        DevUser withdrawn;
        withdrawn.email = QStringLiteral("retirada@halvora.app");
        withdrawn.userName = QStringLiteral("retirada");
        withdrawn.password = QString::fromLatin1(devdemo::password);
        withdrawn.reviewStatus = QStringLiteral("withdrawn");
        app.server.store().addUser(withdrawn);
        app.signIn(withdrawn.email);
        QCOMPARE(routeOnce(app, Way::fromStartup), QStringList{Routes::loginView});
        QVERIFY(app.server.requestsTo("/api/app/public-booking/patient-portal").isEmpty());
    }

    void thePatientsIntakeAndAppointmentsChooseHomeOrPendingIntake_data()
    {
        QTest::addColumn<bool>("intakeSent");
        QTest::addColumn<bool>("hasAppointment");
        QTest::addColumn<bool>("therapistHasPage");
        QTest::addColumn<QString>("screen");
        // A sent intake leads home even though no appointment exists.
        QTest::newRow("intake sent") << true << false << true << Routes::clientHomeView;
        QTest::newRow("intake not sent") << false << false << true << Routes::clientPendingIntakeView;
        // The portal hands over the therapist's page, which is an intake
        // target from then on: the intake comes first.
        QTest::newRow("intake not sent, an appointment") << false << true << true << Routes::clientPendingIntakeView;
        // Without a page there is no intake target, so the appointment decides and leads home. The
        // next row takes the appointment away too, and the pending intake comes back.
        QTest::newRow("intake not sent, an appointment, no page") << false << true << false << Routes::clientHomeView;
        QTest::newRow("intake not sent, no page") << false << false << false << Routes::clientPendingIntakeView;
    }

    void thePatientsIntakeAndAppointmentsChooseHomeOrPendingIntake()
    {
        QFETCH(bool, intakeSent);
        QFETCH(bool, hasAppointment);
        QFETCH(bool, therapistHasPage);
        QFETCH(QString, screen);
        SignedInApp app;
        DevStore &store = app.server.store();
        DevProfessional therapist = *store.professionalById(QString::fromLatin1(devdemo::professionalId));
        if (!therapistHasPage) {
            // A copy without id and slug is added as a second professional. The variable takes
            // what the store returns, because the care and the appointment below refer to the
            // therapist by id.
            therapist.id.clear();
            therapist.slug.clear();
            therapist = store.addProfessional(therapist);
        }
        const DevUser patient = *store.userBySignInName(devdemo::unassignedPatientEmail);
        // Gives the otherwise unassigned patient a therapist, with the intake marked as sent or
        // not. It has to happen before routing reads the portal.
        store.setCare({patient.id, therapist.id, intakeSent});
        if (hasAppointment) {
            DevReservation appointment;
            appointment.patientUserId = patient.id;
            appointment.professionalId = therapist.id;
            // 86,400,000 ms is 24 hours, counted from the application's own clock, so the
            // appointment lies a day ahead of the time the test runs on.
            appointment.startUtcMs = app.time.nowUtcMs() + 86'400'000;
            store.addReservation(appointment);
        }
        app.signIn(devdemo::unassignedPatientEmail);
        QCOMPARE(routeOnce(app, Way::afterLogin), QStringList{screen});
        // The test sets no form id, so an intake target found after routing can only come from the
        // therapist's page in the portal.
        QCOMPARE(app.flow().hasIntakeTarget(), therapistHasPage);
    }

    // The session note lies on top of the day view, so going back from it leads to todayView. The
    // log also fixes the order: the pending chat is consumed before the session id is taken.
    void aTherapistsNotificationsAreTakenUpOnTheDayView()
    {
        SignedInApp app;
        auto *push = new FakePush;
        push->initialSesionId = QStringLiteral("sesion-42");
        // Replaced before routing so that the router's calls land on the fake; the pointer is kept
        // to read its log afterwards.
        core::locator().replace<PushNotificationService>(push);
        app.signIn(devdemo::therapistEmail);
        QCOMPARE(routeOnce(app, Way::fromStartup), QStringList({Routes::todayView, Routes::sessionNoteView}));
        QCOMPARE(push->calls, QStringList({"consumePendingChatNavigation", "takeInitialSesionId"}));
    }

    void aRejectedTherapistConsumesNoNotification()
    {
        SignedInApp app;
        auto *push = new FakePush;
        // A session is waiting here, so the empty log below means that the router left it alone,
        // not that there was nothing to take.
        push->initialSesionId = QStringLiteral("sesion-42");
        core::locator().replace<PushNotificationService>(push);
        app.signIn(devdemo::rejectedTherapistEmail);
        QCOMPARE(routeOnce(app, Way::afterLogin), QStringList{Routes::inReviewView});
        QVERIFY(push->calls.isEmpty());
    }

    // For a patient only the pending chat is consumed. The session id, which leads a therapist to
    // a session note, is not even asked for.
    void aPatientsPendingChatIsOpenedAfterRouting()
    {
        SignedInApp app;
        auto *push = new FakePush;
        core::locator().replace<PushNotificationService>(push);
        app.signIn(devdemo::patientEmail);
        QCOMPARE(routeOnce(app, Way::afterLogin), QStringList{Routes::clientHomeView});
        QCOMPARE(push->calls, QStringList{"consumePendingChatNavigation"});
    }

    // The application changes the role on the server after the access token was issued, so the
    // token does not show it yet. The router has to renew the session once before it shows the
    // therapist's page.
    void aTherapistRoleNewerThanTheTokensRenewsTheSessionFirst()
    {
        SignedInApp app;
        app.signIn(devdemo::newAccountEmail);
        runSync(app.accountSetup().applyAsTherapist(
            {"UY", "4.123.456-7", "Valentina Rodríguez", "12345", "+59899111222"}));
        QVERIFY(!app.auth()._accessTokenHasTherapistRole());
        // Read after the setup, so the difference counts only the renewals made by routing.
        const int refreshesBefore = app.refreshCount();
        QCOMPARE(routeOnce(app, Way::afterLogin), QStringList{Routes::todayView});
        QCOMPARE(app.refreshCount(), refreshesBefore + 1);
        QVERIFY(app.auth()._accessTokenHasTherapistRole());
    }

    void aFailedRenewalShowsNothingAndReachesTheCaller()
    {
        SignedInApp app;
        app.signIn(devdemo::newAccountEmail);
        runSync(app.accountSetup().applyAsTherapist(
            {"UY", "4.123.456-7", "Valentina Rodríguez", "12345", "+59899111222"}));
        // Only the refresh tokens go. The access token still serves the status check, so the
        // failure falls on the renewal that the new role calls for.
        app.server.revokeRefreshTokens();
        app.navigation().clearStackAndShow(Routes::loginView);
        // The exception has to reach the caller, and the login page has to stay as it was, so that
        // the caller can show the failure there.
        QVERIFY_THROWS_EXCEPTION(std::exception, runSync(app.router().routeAfterLogin()));
        QCOMPARE(app.navigation().pageStack(), QStringList{Routes::loginView});
    }

    void aFailedStatusCheckShowsNothingAndReachesTheCaller()
    {
        SignedInApp app;
        app.signIn(devdemo::patientEmail);
        // Both kinds of token are revoked: with a refresh token left, the session could be renewed
        // and the status check could succeed.
        app.server.revokeAccessTokens();
        app.server.revokeRefreshTokens();
        app.navigation().clearStackAndShow(Routes::moreView);
        QVERIFY_THROWS_EXCEPTION(std::exception, runSync(app.router().routeFromStartup()));
        QCOMPARE(app.navigation().pageStack(), QStringList{Routes::moreView});
    }

    void fromStartupAPathWithoutAReplaceMethodClearsTheStack()
    {
        SignedInApp app;
        app.navigation().clearStackAndShow(Routes::moreView);
        // Puts a second page on the stack, so that the single page expected below proves the stack
        // was cleared and not just its top replaced. The navigation is started without waiting for
        // it to finish.
        start(app.navigation().navigateTo(Routes::idiomaView));
        runSync(app.router().showFromStartup(Routes::comunidadView));
        QCOMPARE(app.navigation().pageStack(), QStringList{Routes::comunidadView});
        runSync(app.router().showFromStartup(Routes::professionalApplyView));
        QCOMPARE(app.navigation().pageStack(), QStringList{Routes::professionalApplyView});
    }
};

QTEST_MAIN(TestPostAuthRouter)
#include "test_post_auth_router.moc"
