// Every road a person signs out by, the patient's and the therapist's: the
// pages are asked first, while the session still holds; then, when intake
// answers are kept for the account, the question of what the sign-out
// removes; then the session ends and the sign-in page replaces everything
// without asking the pages again. Against the stand-in over loopback, the
// program's pages, sheets and dialogs.

#include "app/dialog_ui.h"
#include "routing/routes.h"
#include "services/patient_side/intake_draft_store.h"
#include "services/session/account_setup_api_service.h"
#include "services/session/post_auth_router.h"
#include "services/session/sign_out_flow.h"
#include "services/shell/current_route_service.h"
#include "support/portal_rig.h"
#include "ui/bottom_sheets/confirmation_sheet.h"
#include "ui/common/client_tab.h"
#include "ui/views/patient_side/client_home/client_home_view_model.h"
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view_model.h"
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view_model.h"
#include "ui/views/session/in_review/in_review_view_model.h"
#include "ui/views/session/role_chooser/role_chooser_view_model.h"
#include "ui/widgets/common/app_button.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using testing_support::PortalRig;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// A guard of no page: it notes whether the session still held when the
// navigation or the sign-out asked it, and lets the pages go.
core::Task<bool> noteTheAsk(QList<bool> *asked, AuthService *auth)
{
    // Stores true while a refresh token is held and false once it has gone, so the list records
    // both how often the guard ran and on which side of the sign-out. The list is reached through
    // a raw pointer and has to live as long as the guard can be called.
    asked->append(auth->heldRefreshToken().has_value());
    co_return true;
}

// Searches from the last match to the first, so the later of two open dialogs in the child list
// wins. Contents whose "answered" property is true are skipped even while still visible, and null
// means no question is waiting.
QWidget *openDialog(QWidget *host)
{
    const auto contents = host->findChildren<QWidget *>(QStringLiteral("dialog-basic-content"));
    for (qsizetype i = contents.size() - 1; i >= 0; --i)
        if (contents[i]->isVisible() && !contents[i]->property("answered").toBool())
            return contents[i];
    return nullptr;
}

} // namespace

class TestSignOutFlow : public QObject
{
    Q_OBJECT

private slots:
    void everyRoadAsksBeforeTheKeptAnswersGo_data()
    {
        // Five roads with three outcomes each make fifteen rows. There is no row with nothing kept
        // and no sign-out, because without kept answers no question comes up that she could
        // decline.
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("signsOut");
        for (const char *road : {"the patient's home", "the pending intake", "the role chooser",
                                 "waiting for a therapist", "an application in review"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(road) + QStringLiteral(", nothing kept")))
                << QString::fromLatin1(road) << false << true;
            QTest::newRow(qPrintable(QString::fromLatin1(road) + QStringLiteral(", answers kept, she stays")))
                << QString::fromLatin1(road) << true << false;
            QTest::newRow(qPrintable(QString::fromLatin1(road) + QStringLiteral(", answers kept, she signs out")))
                << QString::fromLatin1(road) << true << true;
        }
    }

    void everyRoadAsksBeforeTheKeptAnswersGo()
    {
        QFETCH(QString, road);
        QFETCH(bool, kept);
        QFETCH(bool, signsOut);
        // Outlives the rig, whose teardown may still ask the guard below.
        QList<bool> asked;
        PortalRig rig;
        rig.stubChatThread();
        core::ServiceLocator &locator = core::locator();
        auto &dialogs = locator.get<core::DialogService>();
        // The dialogs have to hang under the same host that openDialog searches, or the question
        // would never be found.
        dialogs.attach(rig.host);
        setupDialogUi();
        locator.replace<AccountSetupApiService>(new AccountSetupApiService(*rig.api));
        locator.replace<PostAuthRouter>(new PostAuthRouter);
        QTemporaryDir folder;
        // The store writes into a temporary folder and reaches the secure storage through a
        // callback into the rig, so it must not be used once either has gone.
        auto *drafts = new IntakeDraftStore(IntakeDraftStore::Options{
            folder.path(), [&rig]() -> SecureStore * { return &rig.storage; }});
        locator.replace<IntakeDraftStore>(drafts);
        auto *routes = new CurrentRouteService;
        locator.replace<CurrentRouteService>(routes);
        routes->observe(*rig.navigation);
        rig.signIn(devdemo::pendingIntakePatientEmail);
        rig.window->show();
        // openDialog relies on isVisible(), which stays false for the children of a window that
        // was never shown.
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        // Each road starts with this route on the stack, whichever view model it drives, and the
        // rows where she stays compare against it at the end.
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientPendingIntakeView));
        // Copied before the sign-out, because the checks afterwards still need the id to look up
        // the draft.
        const QString account = *rig.auth->userId();
        if (kept) {
            models::IntakeDraft draft;
            draft.patientName = QStringLiteral("Camila");
            runSync(drafts->save(account, draft));
            QVERIFY(drafts->holds(account));
        }
        AuthService *auth = rig.auth;
        // Added after the navigation above, so that setting up the starting page leaves no entry
        // in the list.
        const auto removeGuard = routes->addLeaveGuard([&asked, auth] { return noteTheAsk(&asked, auth); });
        // A failing QVERIFY returns from the function early; tying the removal to the scope takes
        // the guard out on that path too.
        const auto dropGuard = qScopeGuard([&removeGuard] { removeGuard(); });

        // Stays null on the two tab roads, where the sign-out starts from a tap and hands back no
        // task to wait for. The later checks on it are conditional for that reason.
        std::shared_ptr<testing_support::Outcome<void>> running;
        ClientHomeViewModel home;
        ClientPendingIntakeViewModel pending;
        RoleChooserViewModel chooser;
        WaitingTherapistViewModel waiting;
        InReviewViewModel review;
        if (road == QStringLiteral("the patient's home") || road == QStringLiteral("the pending intake")) {
            if (road == QStringLiteral("the patient's home"))
                home.selectTab(ClientTab::profile);
            else
                pending.selectTab(ClientTab::profile);
            ConfirmationSheet *sheet = nullptr;
            // The predicate also stores the sheet it finds, so the pointer is set as soon as the
            // wait succeeds.
            QVERIFY(spinUntil([&] { return (sheet = rig.window->findChild<ConfirmationSheet *>()) != nullptr; }));
            QCOMPARE(sheet->mainButton()->params().label, QStringLiteral("Cerrar sesión"));
            QVERIFY(sheet->mainButton()->tap());
        } else if (road == QStringLiteral("the role chooser")) {
            running = start(chooser.logout());
        } else if (road == QStringLiteral("waiting for a therapist")) {
            running = start(waiting.logout());
        } else {
            running = start(review.logout());
        }

        if (kept) {
            // The sign-out is suspended on the question here, so the event loop has to run until
            // the dialog appears.
            QVERIFY(spinUntil([&] { return openDialog(rig.host) != nullptr; }));
            QWidget *dialog = openDialog(rig.host);
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), SignOutFlow::questionTitle());
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog-description"))->text(),
                     SignOutFlow::intakeDraftQuestionText());
            // Nothing has ended while she is asked.
            QVERIFY(rig.auth->heldRefreshToken());
            QVERIFY(drafts->holds(account));
            // The main button confirms the sign-out and the secondary one keeps her signed in; the
            // row decides which is clicked.
            auto *answer = dialog->findChild<QPushButton *>(signsOut ? QStringLiteral("dialog-main")
                                                                     : QStringLiteral("dialog-secondary"));
            QVERIFY(answer);
            answer->click();
        }
        // The task has to finish on both answers: declining the question ends it as well.
        if (running)
            QVERIFY(spinUntil([&] { return running->done; }));
        if (signsOut) {
            QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QString::fromLatin1(Routes::loginView); }));
            QVERIFY(!rig.auth->heldRefreshToken());
            QVERIFY(!drafts->holds(account));
        } else {
            QVERIFY(spinUntil([&] { return openDialog(rig.host) == nullptr; }));
            // One more pass over pending events gives a belated navigation or sign-out the chance
            // to show itself before the checks that nothing changed.
            QCoreApplication::processEvents();
            QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientPendingIntakeView));
            QVERIFY(rig.auth->heldRefreshToken());
            QVERIFY(drafts->holds(account));
        }
        if (running)
            QVERIFY(!running->error);
        // The pages were asked once, before anything ended; the sign-in page
        // replaced them without asking again.
        QCOMPARE(asked, QList<bool>{true});
    }
};

// Widgets, sheets and dialogs need a full QApplication, which this macro creates.
QTEST_MAIN(TestSignOutFlow)
#include "test_sign_out_flow.moc"
