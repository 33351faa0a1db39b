// Every road on which the first page of an account, or its role, is chosen
// from a load: the sign-in's routing (patient, intake link, role choice), the
// start-up with a stored session, the role chooser's patient choice, the
// waiting page's check, a chat a notification asked for before routing, and
// the review notice's status check. Each meets each way a load fails (an
// error status, an answer that cannot be read, a gateway that fails without
// words): it chooses no page and no role from what it did not read, shows the
// failure where the person is, and once the server answers, the person's
// retry reaches the page that fits.

#include "services/session/post_auth_router.h"

#include "routing/routes.h"
#include "services/account/push_notification_service.h"
#include "support/run_sync.h"
#include "support/signed_in_app.h"
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view_model.h"
#include "ui/views/session/in_review/in_review_view_model.h"
#include "ui/views/session/role_chooser/role_chooser_view_model.h"
#include "ui/views/shell/startup/startup_view_model.h"

#include <QTest>

using testing_support::runSync;
using testing_support::SignedInApp;

namespace {

const QByteArray kStatus = "/api/app/account-setup/status";
const QByteArray kPortal = "/api/app/public-booking/patient-portal";
const QByteArray kIntakeContext = "/api/app/public-booking/intake-context";
const QByteArray kChoosePatient = "/api/app/account-setup/choose-patient";

// A chat a notification asked for before the first page was chosen.
class FakePush final : public PushNotificationService
{
public:
    int consumed = 0;
    core::Task<> unregisterDevice() override { co_return; }
    void consumePendingChatNavigation() override { ++consumed; }
    std::optional<QString> takeInitialSesionId() override { return std::nullopt; }
};

// The next request to `path` fails as `fault` says.
void arm(SignedInApp &app, const QByteArray &path, const QString &fault)
{
    if (fault == QLatin1String("500"))
        app.server.faults().status(path, 500);
    else if (fault == QLatin1String("unreadable"))
        app.server.faults().answerNext(path, DevReply::text(200, "{\"professional\": ", "application/json"));
    else
        app.server.faults().answerNext(path, DevReply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"));
}

enum class Road {
    patientSignsIn,
    patientSignsInFromALink,
    patientSignsInFromALinkWhoseFormFails,
    newAccountSignsIn,
    newAccountSignsInFromALink,
    newAccountSignsInFromALinkWhoseFormFails,
    statusAtSignIn,
    startupStatus,
    startupPatientPortal,
    startupNewAccountPortal,
    roleChooserPatientChoice,
    waitingPageFromALink,
    waitingPageFromALinkWhoseFormFails,
    startupFromALinkWhoseFormFails,
    inReviewStatus,
};

struct RoadCase {
    const char *name;
    Road road;
};

const QList<RoadCase> &roads()
{
    static const QList<RoadCase> all{
        {"patient signs in with a chat asked for by a notification, portal", Road::patientSignsIn},
        {"patient signs in from an intake link, portal", Road::patientSignsInFromALink},
        {"patient signs in from an intake link, its form", Road::patientSignsInFromALinkWhoseFormFails},
        {"account without a role signs in, portal", Road::newAccountSignsIn},
        {"account without a role signs in from an intake link, portal", Road::newAccountSignsInFromALink},
        {"account without a role signs in from an intake link, its form",
         Road::newAccountSignsInFromALinkWhoseFormFails},
        {"sign-in, account status", Road::statusAtSignIn},
        {"start-up with a stored session, account status", Road::startupStatus},
        {"start-up with a stored session, patient portal", Road::startupPatientPortal},
        {"start-up with a stored session, account without a role, portal", Road::startupNewAccountPortal},
        {"role chooser, patient choice, portal", Road::roleChooserPatientChoice},
        {"waiting page from an intake link, portal", Road::waitingPageFromALink},
        {"waiting page from an intake link, its form", Road::waitingPageFromALinkWhoseFormFails},
        {"start-up from an intake link, its form", Road::startupFromALinkWhoseFormFails},
        {"review notice, account status", Road::inReviewStatus},
    };
    return all;
}

QString page(const char *route)
{
    return QString::fromLatin1(route);
}

// The sign-in page's routing; false when it failed (the page shows the failure).
bool routeAfterSignIn(SignedInApp &app)
{
    try {
        runSync(app.router().routeAfterLogin());
    } catch (...) {
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Road)

class TestFailedLoadRoads : public QObject
{
    Q_OBJECT

private slots:
    void everyRoadWaitsForALoadThatWorked_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<QString>("fault");
        for (const RoadCase &road : roads())
            for (const char *fault : {"500", "unreadable", "502 html"})
                QTest::addRow("%s, %s", road.name, fault) << road.road << QString::fromLatin1(fault);
    }

    void everyRoadWaitsForALoadThatWorked()
    {
        QFETCH(Road, road);
        QFETCH(QString, fault);
        SignedInApp app;
        const QString formId = QString::fromLatin1(devdemo::intakeFormId);

        switch (road) {
        // A patient's account whose portal cannot be read: the waiting page,
        // which says it could not check; its check, once the portal answers,
        // leads home.
        case Road::patientSignsIn: {
            auto *push = new FakePush;
            core::locator().replace<PushNotificationService>(push);
            app.signIn(devdemo::patientEmail);
            app.navigation().clearStackAndShow(Routes::loginView);
            arm(app, kPortal, fault);
            QVERIFY(routeAfterSignIn(app));
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::waitingTherapistView)});
            QVERIFY(app.flow().portalLoadFailure());
            // No page was chosen, so the chat waits for one.
            QCOMPARE(push->consumed, 0);
            WaitingTherapistViewModel waiting;
            runSync(waiting.reload());
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::clientHomeView)});
            QCOMPARE(push->consumed, 1);
            break;
        }
        // An intake link whose patient's portal (or the link's own form)
        // cannot be read: whether the intake was sent is unknown, so neither
        // the pending intake nor the home; the link is kept for the check.
        case Road::patientSignsInFromALink:
        case Road::patientSignsInFromALinkWhoseFormFails: {
            app.signIn(devdemo::unassignedPatientEmail);
            app.flow().formId = formId;
            app.navigation().clearStackAndShow(Routes::loginView);
            arm(app, road == Road::patientSignsInFromALink ? kPortal : kIntakeContext, fault);
            QVERIFY(routeAfterSignIn(app));
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::waitingTherapistView)});
            QCOMPARE(app.flow().formId, std::optional<QString>(formId));
            WaitingTherapistViewModel waiting;
            runSync(waiting.reload());
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::clientPendingIntakeView)});
            break;
        }
        // An account without a role: no role is chosen for it, and it is not
        // sent to choose one, from what could not be read. The sign-in page
        // shows the failure; signing in again routes again.
        case Road::newAccountSignsIn:
        case Road::newAccountSignsInFromALink:
        case Road::newAccountSignsInFromALinkWhoseFormFails: {
            app.signIn(devdemo::newAccountEmail);
            if (road != Road::newAccountSignsIn)
                app.flow().formId = formId;
            app.navigation().clearStackAndShow(Routes::loginView);
            arm(app, road == Road::newAccountSignsInFromALinkWhoseFormFails ? kIntakeContext : kPortal, fault);
            QVERIFY(!routeAfterSignIn(app));
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::loginView)});
            QVERIFY(app.server.requestsTo(kChoosePatient).isEmpty());
            QVERIFY(routeAfterSignIn(app));
            if (road == Road::newAccountSignsIn) {
                QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::roleChooserView)});
                QVERIFY(app.server.requestsTo(kChoosePatient).isEmpty());
            } else {
                QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::clientPendingIntakeView)});
                QCOMPARE(app.server.requestsTo(kChoosePatient).size(), 1);
            }
            break;
        }
        case Road::statusAtSignIn: {
            app.signIn(devdemo::patientEmail);
            app.navigation().clearStackAndShow(Routes::loginView);
            arm(app, kStatus, fault);
            QVERIFY(!routeAfterSignIn(app));
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::loginView)});
            QVERIFY(app.server.requestsTo(kPortal).isEmpty());
            QVERIFY(routeAfterSignIn(app));
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::clientHomeView)});
            break;
        }
        // The splash stays and says it could not open the account (never the
        // sign-in page for a session that stands); "Reintentar" decides anew.
        case Road::startupStatus:
        case Road::startupNewAccountPortal: {
            const bool status = road == Road::startupStatus;
            app.signIn(status ? devdemo::patientEmail : devdemo::newAccountEmail);
            app.navigation().clearStackAndShow(Routes::moreView);
            arm(app, status ? kStatus : kPortal, fault);
            StartupViewModel startup{QUrl()};
            runSync(startup.runStartupLogic());
            QCoreApplication::processEvents();
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::moreView)});
            QVERIFY(startup.failureText());
            QVERIFY2(startup.failureText()->startsWith(StartupViewModel::failureLead()), qPrintable(*startup.failureText()));
            QVERIFY(app.server.requestsTo(kChoosePatient).isEmpty());
            runSync(startup.retry());
            QCoreApplication::processEvents();
            QCOMPARE(app.navigation().pageStack(),
                     QStringList{page(status ? Routes::clientHomeView : Routes::roleChooserView)});
            QVERIFY(!startup.failureText());
            break;
        }
        case Road::startupPatientPortal: {
            app.signIn(devdemo::patientEmail);
            app.navigation().clearStackAndShow(Routes::moreView);
            arm(app, kPortal, fault);
            StartupViewModel startup{QUrl()};
            runSync(startup.runStartupLogic());
            QCoreApplication::processEvents();
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::waitingTherapistView)});
            QVERIFY(!startup.failureText());
            WaitingTherapistViewModel waiting;
            runSync(waiting.reload());
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::clientHomeView)});
            break;
        }
        // The launch address names an intake link whose form cannot be read:
        // the link stays, and the patient's page waits for it.
        case Road::startupFromALinkWhoseFormFails: {
            app.signIn(devdemo::unassignedPatientEmail);
            app.navigation().clearStackAndShow(Routes::moreView);
            arm(app, kIntakeContext, fault);
            StartupViewModel startup{QUrl(QStringLiteral("https://app.halvora.com/?formId=") + formId)};
            runSync(startup.runStartupLogic());
            QCoreApplication::processEvents();
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::waitingTherapistView)});
            QCOMPARE(app.flow().formId, std::optional<QString>(formId));
            WaitingTherapistViewModel waiting;
            runSync(waiting.reload());
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::clientPendingIntakeView)});
            break;
        }
        // "Soy paciente" is recorded, but the portal that would say where the
        // patient goes cannot be read: the chooser stays with the failure, and
        // the same press goes on once the portal answers.
        case Road::roleChooserPatientChoice: {
            app.signIn(devdemo::newAccountEmail);
            app.navigation().clearStackAndShow(Routes::roleChooserView);
            arm(app, kPortal, fault);
            RoleChooserViewModel chooser;
            runSync(chooser.choosePatient());
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::roleChooserView)});
            QVERIFY(chooser.error());
            QVERIFY(!chooser.error()->isEmpty());
            runSync(chooser.choosePatient());
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::waitingTherapistView)});
            QVERIFY(!chooser.error());
            break;
        }
        // The waiting page's own check, for a patient who came with a link.
        case Road::waitingPageFromALink:
        case Road::waitingPageFromALinkWhoseFormFails: {
            app.signIn(devdemo::unassignedPatientEmail);
            app.flow().formId = formId;
            // The page the person is on; its own view model checks here.
            app.navigation().clearStackAndShow(Routes::moreView);
            arm(app, road == Road::waitingPageFromALink ? kPortal : kIntakeContext, fault);
            WaitingTherapistViewModel waiting;
            runSync(waiting.reload());
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::moreView)});
            QVERIFY(waiting.errorText());
            QVERIFY2(waiting.errorText()->startsWith(QStringLiteral("No pudimos revisar")), qPrintable(*waiting.errorText()));
            QVERIFY(waiting.pageLoadFailed());
            QVERIFY(!waiting.checkedText());
            runSync(waiting.reload());
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::clientPendingIntakeView)});
            break;
        }
        // The review notice of an account approved meanwhile: a status that
        // cannot be read keeps it in place with the failure.
        case Road::inReviewStatus: {
            app.signIn(devdemo::reviewTherapistEmail);
            // The page the person is on (the notice's own page would check by
            // itself); its view model checks here.
            app.navigation().clearStackAndShow(Routes::moreView);
            arm(app, kStatus, fault);
            InReviewViewModel review(static_cast<core::AppLifecycle *>(nullptr));
            runSync(review.refreshStatus());
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::moreView)});
            QVERIFY(review.pageLoadFailed());
            QVERIFY(!review.leaving());
            runSync(review.reload());
            QCoreApplication::processEvents();
            QCOMPARE(app.navigation().pageStack(), QStringList{page(Routes::todayView)});
            break;
        }
        }
    }
};

QTEST_MAIN(TestFailedLoadRoads)
#include "test_failed_load_roads.moc"
