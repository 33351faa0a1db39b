// The patient portal's pages at every size screens are tried at, in both
// themes, with the stand-in's demo patient: the geometry check, and the
// screenshots under build/screenshots.
#include "app/dialog_ui.h"
#include "routing/routes.h"
#include "services/patient_side/intake_draft_store.h"
#include "support/geometry_check.h"
#include "support/portal_rig.h"
#include "ui/views/patient_side/client_home/client_home_view.h"
#include "ui/views/patient_side/client_home/client_home_view_model.h"
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view.h"
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view_model.h"
#include "ui/bottom_sheets/confirmation_sheet.h"
#include "ui/common/client_tab.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"

#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using testing_support::PortalRig;
using testing_support::spinUntil;

namespace {

// One page to open. The name goes into the row name and the screenshot name, the route is handed
// to the navigation, and the email picks the account that is signed in first.
struct Screen {
    const char *name;
    const char *route;
    const char *email;
};

// Rows carry an index into this array, so a new entry here gets its rows in everySize without
// other changes. The pending intake page is the one entry opened with the account that has not
// sent its intake.
const Screen kScreens[] = {
    {"client-home", Routes::clientHomeView, devdemo::patientEmail},
    {"client-sessions", Routes::clientSessionsView, devdemo::patientEmail},
    {"client-pending-intake", Routes::clientPendingIntakeView, devdemo::pendingIntakePatientEmail},
    {"intake-sent", Routes::intakeSentView, devdemo::patientEmail},
    {"client-chat", Routes::clientChatView, devdemo::patientEmail},
};

// True once no visible skeleton under root is still loading. Visibility is asked relative to root,
// so skeletons on a hidden page don't hold up the wait. A tree with no skeletons counts as settled
// at once.
bool settled(QWidget *root)
{
    for (AppSkeleton *skeleton : root->findChildren<AppSkeleton *>())
        if (skeleton->isVisibleTo(root) && skeleton->isLoading())
            return false;
    return true;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. Every row builds its own rig, so sign-in and navigation start over each
// time.
class TestPortalScreens : public QObject
{
    Q_OBJECT

private slots:
    void everySize_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        const QList<QSize> sizes = testing_support::compactScreenSizes() + testing_support::screenSizes();
        // Five screens in two themes make ten rows for each size. The index is cast to int because
        // the "screen" column is declared as int and the streamed type has to match.
        for (int i = 0; i < int(std::size(kScreens)); ++i)
            for (const QSize &size : sizes)
                for (const bool dark : {false, true})
                    QTest::newRow(qPrintable(testing_support::screenName(QString::fromLatin1(kScreens[i].name), size, dark)))
                        << i << size << dark;
    }

    void everySize()
    {
        QFETCH(int, screen);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        const Screen &which = kScreens[screen];
        // Declared before the rig, so the theme is in place while the widgets are built and
        // outlives them when the function returns.
        testing_support::ScreenTheme theme(dark);
        PortalRig rig(size);
        rig.signIn(which.email);
        // The portal data has to be loaded before the next block, which reads the flow's
        // reservations.
        testing_support::runSync(rig.flow->loadPatientPortal(rig.booking));
        // Wrapping the route in QByteArray compares the text rather than two pointers. The sent
        // page gets the last reservation and a modality set by hand, since no booking is walked
        // through here; the empty check matters because last() needs an element.
        if (QByteArray(which.route) == Routes::intakeSentView && !rig.flow->reservations.isEmpty()) {
            rig.flow->currentReservation = rig.flow->reservations.last();
            rig.flow->modality = QStringLiteral("Online");
        }
        // One unread message in the chat store, as the stand-in's demo has.
        rig.conversationWithUnread(QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001"), 1,
                                   QStringLiteral("Martín, te dejé el formulario de seguimiento para antes del lunes."));
        // The fixed size keeps the layout from growing the window to fit its content, so content
        // too large for the size cannot hide by stretching it.
        rig.window->setFixedSize(size);
        rig.stack->setGeometry(QRect(QPoint(0, 0), size));
        rig.navigation->clearStackAndShow(QString::fromLatin1(which.route));
        testing_support::showScreen(rig.window.get(), size);
        QVERIFY(spinUntil([&] { return settled(rig.window.get()); }));
        // Shown again after the wait, because the page's content may have replaced its skeletons
        // since the first call.
        testing_support::showScreen(rig.window.get(), size);
        QVERIFY_GEOMETRY(rig.window.get());
        // A scroll bar coming or going moves nothing sideways.
        if (QWidget *page = rig.navigation->currentPage())
            QVERIFY_KEEPS_PLACE_WITH_SCROLL_BAR(page);
        // Every size gets the geometry checks, but images are saved just for the compact sizes and
        // 1280x800.
        const bool shot = testing_support::compactScreenSizes().contains(size) || size == QSize(1280, 800);
        if (shot)
            QVERIFY(!testing_support::saveScreen(rig.window.get(),
                                                 testing_support::screenName(QString::fromLatin1(which.name), size, dark))
                         .isEmpty());
    }

    // The profile sheet over the home: across a compact window, a dialog's
    // width on a wide one.
    void theProfileSheet_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // The sheet width expected for each window: the full 420 and 800, but 560 in the 1280
        // window.
        QTest::addColumn<int>("width");
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "-dark" : "-light";
            QTest::newRow(qPrintable(QStringLiteral("420") + theme)) << QSize(420, 860) << dark << 420;
            QTest::newRow(qPrintable(QStringLiteral("800") + theme)) << QSize(800, 860) << dark << 800;
            QTest::newRow(qPrintable(QStringLiteral("1280") + theme)) << QSize(1280, 800) << dark << 560;
        }
    }

    void theProfileSheet()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(int, width);
        testing_support::ScreenTheme theme(dark);
        PortalRig rig(size);
        rig.signInMartin();
        rig.window->setFixedSize(size);
        rig.stack->setGeometry(QRect(QPoint(0, 0), size));
        rig.host->setGeometry(QRect(QPoint(0, 0), size));
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        testing_support::showScreen(rig.window.get(), size);
        QVERIFY(spinUntil([&] { return settled(rig.window.get()); }));
        auto *home = qobject_cast<ClientHomeView *>(rig.navigation->currentPage());
        QVERIFY(home);
        // Choosing the profile tab is what brings up the sheet; the page itself is not asked for
        // it directly.
        home->viewModel()->selectTab(ClientTab::profile);
        QWidget *sheet = nullptr;
        // Waits for the final width as well as for the sheet to appear, and looks the frame up
        // again on each pass. A sheet that stays at another width fails here by running out the
        // wait.
        QVERIFY(spinUntil([&] {
            for (QWidget *frame : rig.window->findChildren<QWidget *>())
                if (frame->objectName().startsWith(QStringLiteral("sheet-")) && frame->isVisible())
                    sheet = frame;
            return sheet && sheet->width() == width;
        }));
        // The sheet is centred: at 1280 its left edge is (1280 - 560) / 2 = 360, and at 420 and
        // 800 it is 0.
        QCOMPARE(sheet->geometry().left(), (size.width() - width) / 2);
        QVERIFY_GEOMETRY(rig.window.get());
        QVERIFY(!testing_support::saveScreen(rig.window.get(), testing_support::screenName(QStringLiteral("client-profile-sheet"), size, dark))
                     .isEmpty());
    }

    // "Cerrar sesión" with intake answers kept: the question of what the
    // sign-out removes, over the pending intake's home, compact and wide.
    void theSignOutQuestionWithKeptAnswers_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "-dark" : "-light";
            QTest::newRow(qPrintable(QStringLiteral("420") + theme)) << QSize(420, 860) << dark;
            QTest::newRow(qPrintable(QStringLiteral("1280") + theme)) << QSize(1280, 800) << dark;
        }
    }

    void theSignOutQuestionWithKeptAnswers()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        PortalRig rig(size);
        core::DialogService &dialogs = core::locator().get<core::DialogService>();
        dialogs.attach(rig.host);
        setupDialogUi();
        // The drafts live in a temporary directory, so no answers from an earlier run are found,
        // and it is removed when the test returns.
        QTemporaryDir folder;
        auto *drafts = new IntakeDraftStore(IntakeDraftStore::Options{
            folder.path(), [&rig]() -> SecureStore * { return &rig.storage; }});
        // Registered before the sign-in and before the page is opened, so whatever asks the
        // locator from then on gets the store this test writes to.
        core::locator().replace<IntakeDraftStore>(drafts);
        // A patient who has not sent her intake: her answers are kept.
        rig.signIn(devdemo::pendingIntakePatientEmail);
        testing_support::runSync(rig.flow->loadPatientPortal(rig.booking));
        models::IntakeDraft draft;
        draft.patientName = QStringLiteral("Camila");
        // The draft is saved under the signed-in user's id, which is dereferenced here, so the
        // sign-in has to come first. One filled field is enough for the question to be asked.
        testing_support::runSync(drafts->save(*rig.auth->userId(), draft));
        rig.window->setFixedSize(size);
        rig.stack->setGeometry(QRect(QPoint(0, 0), size));
        // The question is looked for under the host, so the host has to cover the same rectangle
        // as the page stack.
        rig.host->setGeometry(QRect(QPoint(0, 0), size));
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientPendingIntakeView));
        testing_support::showScreen(rig.window.get(), size);
        QVERIFY(spinUntil([&] { return settled(rig.window.get()); }));
        auto *home = qobject_cast<ClientPendingIntakeView *>(rig.navigation->currentPage());
        QVERIFY(home);
        home->viewModel()->selectTab(ClientTab::profile);
        ConfirmationSheet *sheet = nullptr;
        QVERIFY(spinUntil([&] { return (sheet = rig.window->findChild<ConfirmationSheet *>()) != nullptr; }));
        // The sheet may be deleted as it closes. QPointer turns null then, so the wait below can
        // accept either a hidden sheet or a destroyed one.
        const QPointer<ConfirmationSheet> closing(sheet);
        QVERIFY(sheet->mainButton()->tap());
        QWidget *question = nullptr;
        // Two things must hold: the question is visible and the sheet is gone. Otherwise the
        // geometry check and the screenshot could catch both at once.
        QVERIFY(spinUntil([&] {
            for (QWidget *content : rig.host->findChildren<QWidget *>(QStringLiteral("dialog-basic-content")))
                if (content->isVisible())
                    question = content;
            return question && (!closing || !closing->isVisible());
        }));
        // Shown once its fade has ended (the fade's effect goes with it).
        QVERIFY(spinUntil([&] {
            // The effect may sit on a container instead of the content, so each ancestor below the
            // host is checked too.
            for (QWidget *w = question; w && w != rig.host; w = w->parentWidget())
                if (w->graphicsEffect())
                    return false;
            return settled(rig.window.get());
        }));
        QVERIFY_GEOMETRY(rig.window.get());
        QVERIFY(!testing_support::saveScreen(rig.window.get(),
                                             testing_support::screenName(QStringLiteral("client-sign-out-question"), size, dark))
                     .isEmpty());
        auto *stay = question->findChild<QPushButton *>(QStringLiteral("dialog-secondary"));
        QVERIFY(stay);
        // Guarded like the sheet above, since answering may delete the question before the next
        // pass looks at it.
        const QPointer<QWidget> answered(question);
        stay->click();
        QVERIFY(spinUntil([&] { return !answered || !answered->isVisible(); }));
        // Choosing the secondary button must leave the patient signed in, which shows in the
        // refresh token still being held.
        QVERIFY(rig.auth->heldRefreshToken());
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestPortalScreens)
#include "test_portal_screens.moc"
