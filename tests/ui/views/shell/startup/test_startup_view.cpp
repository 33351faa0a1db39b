/*
 * Tests the splash page and the start-up logic that picks the first screen from the launch
 * address, the stored session and the account's status. The Startup fixture puts a counting chat
 * service in the locator; run then calls the logic directly and returns the resulting page stack,
 * while other tests show the splash and let it start by itself. Faults, revoked tokens and clock
 * changes are set up after the sign-in and before the start. The outcomes are a page that replaces
 * the splash, a failure with a retry button on it, or the login page.
 */
#include "ui/views/shell/startup/startup_view.h"
#include "ui/views/shell/startup/startup_view_model.h"

#include "routing/routes.h"
#include "services/chat/chat_session_service.h"
#include "ui/widgets/common/app_button.h"
#include "support/geometry_check.h"
#include "support/log_capture.h"
#include "support/person_walk.h"
#include "support/screenshots.h"
#include "support/run_sync.h"
#include "support/signed_in_app.h"

#include <QImage>
#include <QLabel>
#include <QTest>

using testing_support::LogCapture;
using testing_support::runSync;
using testing_support::SignedInApp;
using testing_support::spinUntil;

namespace {

// Stands in for the chat so that tests can count starts without a connection. Both coroutines
// return at once, so code that awaits them is not held up.
class FakeChatSession final : public ChatSessionService
{
public:
    int starts = 0;
    core::Task<> start() override
    {
        ++starts;
        co_return;
    }
    core::Task<> stop() override { co_return; }
};

// Opening words of the log line for a fallback to login. A failure shown on the splash is logged
// with a different opening, so the count tells the two outcomes apart.
const QString kStartupFailed = QStringLiteral("Startup failed, falling back to login: ");

// Fixture with the app and the fake chat. The chat pointer is handed to the locator and kept here
// just to read its counter; the fixture does not delete it.
struct Startup {
    SignedInApp app;
    FakeChatSession *chat = new FakeChatSession;

    explicit Startup(bool keyringPromptAtStart = false) : app(keyringPromptAtStart)
    {
        // Has to happen before the start-up logic runs, so that it reaches the fake and not the
        // service registered before.
        core::locator().replace<ChatSessionService>(chat);
    }

    // Runs the start-up logic on the splash page, as the first route does.
    QStringList run(const QString &launchAddress = {})
    {
        // A page that is none of the expected results goes on the stack first, so a returned stack
        // with a single other route proves that it was replaced.
        app.navigation().clearStackAndShow(Routes::moreView);
        auto *model = new StartupViewModel(QUrl(launchAddress));
        // This view is not shown, so the logic does not start by itself and runs just once,
        // through the call below. It stays in scope until that call has ended.
        const auto view = std::make_unique<StartupView>(model);
        runSync(model->runStartupLogic());
        QCoreApplication::processEvents();
        return app.navigation().pageStack();
    }
};

} // namespace

// A fresh Startup in every test brings its own server, clock and storage, so revoked tokens and
// faults do not leak into the next one.
class TestStartupView : public QObject
{
    Q_OBJECT

private slots:
    // The splash at every size and in both themes (it is dark in both): the
    // icon and the spinner centred, nothing clipped; screenshots.
    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        Startup startup;
        // A splash of its own: the start-up logic it runs once shown leaves it in place.
        StartupView splash(new StartupViewModel(QUrl()));
        testing_support::showScreen(&splash, size);
        QVERIFY_GEOMETRY(&splash);
        auto *icon = splash.findChild<QLabel *>("startup-icon");
        // Allows two pixels in total over both axes, since centring an even size in an odd one, or
        // the reverse, has to round.
        QVERIFY((icon->geometry().center() - splash.rect().center()).manhattanLength() <= 2);
        QVERIFY(!testing_support::saveScreen(&splash, testing_support::screenName(QStringLiteral("splash"), size, dark))
                     .isEmpty());
        // No route has been shown in this fixture, so a non-empty one means that the logic has
        // chosen its page. Waiting for it keeps the splash alive until then.
        QVERIFY(spinUntil([&] { return !startup.app.navigation().currentRoute().isEmpty(); }));
    }

    // A stored session whose status cannot be read: the splash chooses no
    // screen (least of all the sign-in page of a session that stands); in the
    // spinner's place it says what failed and offers "Reintentar", at every
    // size and in both themes (pictures: splash-failed-*).
    void aFailedLoadShowsOnTheSplash_data() { testing_support::addScreenRows({QSize(400, 640), QSize(420, 860)}); }
    void aFailedLoadShowsOnTheSplash()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        Startup startup;
        startup.app.signIn(devdemo::patientEmail);
        startup.app.navigation().clearStackAndShow(Routes::moreView);
        // Set after the sign-in, so the fault meets the splash's own reading of the status.
        startup.app.server.faults().status("/api/app/account-setup/status", 500);
        // Starts capturing just before the splash is built, so the counts below cover this start
        // alone.
        LogCapture log;
        StartupView splash(new StartupViewModel(QUrl()));
        testing_support::showScreen(&splash, size);
        QVERIFY(spinUntil([&] { return splash.viewModel()->failureText().has_value(); }));
        QCoreApplication::processEvents();
        // The page from before is still alone on the stack: the failure has not navigated
        // anywhere.
        QCOMPARE(startup.app.navigation().pageStack(), QStringList{Routes::moreView});
        QCOMPARE(log.countStartingWith(QStringLiteral("Startup failed, showing the failure: ")), 1);
        QCOMPARE(log.countStartingWith(kStartupFailed), 0);

        auto *icon = splash.findChild<QLabel *>("startup-icon");
        auto *failure = splash.findChild<QLabel *>("startup-failure");
        auto *retry = splash.findChild<AppButton *>("startup-retry");
        QVERIFY(failure && failure->isVisible());
        QVERIFY2(failure->text().startsWith(StartupViewModel::failureLead()), qPrintable(failure->text()));
        // A screen reader gets the same words as the eye.
        QCOMPARE(failure->accessibleName(), failure->text());
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->params().label, QStringLiteral("Reintentar"));
        QVERIFY(splash.findChild<QWidget *>("startup-spinner")->isHidden());
        QVERIFY(splash.findChild<QLabel *>("startup-waiting")->isHidden());
        // Below the icon, centred, whole; the button below the words.
        QCOMPARE(failure->y() - icon->y(), StartupView::kSpinnerOffset);
        // One pixel of tolerance covers the rounding of centres between even and odd widths.
        QVERIFY(std::abs(failure->geometry().center().x() - icon->geometry().center().x()) <= 1);
        QVERIFY(std::abs(retry->geometry().center().x() - icon->geometry().center().x()) <= 1);
        QVERIFY(retry->y() >= failure->geometry().bottom() + StartupView::kRetryGap);
        QVERIFY(splash.rect().contains(retry->geometry()));
        QVERIFY_GEOMETRY(&splash);
        QVERIFY(!testing_support::saveScreen(&splash, testing_support::screenName(QStringLiteral("splash-failed"), size, dark))
                     .isEmpty());
    }

    // The person's road: the program opens on a session whose account cannot
    // be read, the splash says so, "Reintentar" is pressed once the server
    // answers, and the account's page comes, alone on the stack.
    void aPersonRetriesFromTheSplashAndReachesTheirPage_data()
    {
        QTest::addColumn<QString>("fault");
        // Three ways for the status to be unreadable: an error code, a success code with JSON cut
        // off in the middle, and a gateway's HTML page. All must lead to the same message and
        // retry.
        for (const char *fault : {"500", "unreadable", "502 html"})
            QTest::newRow(fault) << QString::fromLatin1(fault);
    }

    void aPersonRetriesFromTheSplashAndReachesTheirPage()
    {
        QFETCH(QString, fault);
        Startup startup;
        startup.app.signIn(devdemo::patientEmail);
        const QByteArray status = "/api/app/account-setup/status";
        // The fault affects just the first reading. Nothing is reset before the click further
        // down, and the retry still gets a proper answer.
        if (fault == QLatin1String("500"))
            startup.app.server.faults().status(status, 500);
        else if (fault == QLatin1String("unreadable"))
            startup.app.server.faults().answerNext(status, DevReply::text(200, "{\"isPatient\": ", "application/json"));
        else
            startup.app.server.faults().answerNext(status, DevReply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"));
        startup.app.stack->resize(800, 600);
        // Here the splash comes from its route, as at a real start, and so belongs to the stack
        // that the walk looks through.
        startup.app.navigation().clearStackAndShow(Routes::startupView);
        testing_support::PersonWalk walk(startup.app.stack.get());
        QVERIFY2(walk.waitFor(QStringLiteral("startup-retry")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(StartupViewModel::failureLead().trimmed()), qPrintable(walk.describe()));
        QCOMPARE(startup.app.navigation().pageStack(), QStringList{Routes::startupView});
        // One request so far: the splash does not repeat the reading by itself but waits for the
        // person.
        QCOMPARE(startup.app.server.requestsTo(status).size(), 1);

        QVERIFY2(walk.click(QStringLiteral("startup-retry")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return startup.app.navigation().currentRoute() == Routes::clientHomeView; }));
        QCOMPARE(startup.app.navigation().pageStack(), QStringList{Routes::clientHomeView});
    }

    void withoutASessionTheLoginScreenReplacesTheSplash()
    {
        Startup startup;
        QCOMPARE(startup.run(), QStringList{Routes::loginView});
        // Without a session the chat stays off and the status is not asked for, as both need an
        // account.
        QCOMPARE(startup.chat->starts, 0);
        QVERIFY(startup.app.server.requestsTo("/api/app/account-setup/status").isEmpty());
    }

    void anIntakeLinkIsCapturedBeforeTheSessionIsTested()
    {
        Startup startup;
        // Left over from an earlier run; a new link has to clear it, or the two targets would mix.
        startup.app.flow().slug = QStringLiteral("de-una-corrida-anterior");
        QCOMPARE(startup.run(QStringLiteral("halvora:?formId=F1")), QStringList{Routes::loginView});
        // The form id outlasts the move to the login page, so it is still there after the person
        // signs in.
        QCOMPARE(startup.app.flow().formId, std::optional<QString>(QStringLiteral("F1")));
        QCOMPARE(startup.app.flow().slug, QString());
    }

    void anAddressWithoutTargetClearsTheFlowAndCapturesNothing()
    {
        Startup startup;
        // Old values are planted first. The address below names no form, and both must vanish all
        // the same, which shows that clearing does not depend on finding a new target.
        startup.app.flow().formId = QStringLiteral("F0");
        startup.app.flow().patientName = QStringLiteral("Ana");
        startup.run(QStringLiteral("https://app.halvora.com/today"));
        QVERIFY(!startup.app.flow().formId);
        QCOMPARE(startup.app.flow().patientName, QString());
    }

    void aStoredSessionWhoseRenewalIsRefusedGoesToLogin()
    {
        Startup startup;
        startup.app.signIn(devdemo::therapistEmail);
        startup.app.server.revokeRefreshTokens();
        // 2 * 3600 * 1000 is 7,200,000 ms, two hours. The jump forces a renewal of the session,
        // and the server refuses it because the refresh tokens were revoked before.
        startup.app.time.advance(2 * 3600 * 1000);
        QCOMPARE(startup.run(), QStringList{Routes::loginView});
        QCOMPARE(startup.chat->starts, 0);
    }

    void aSignedInTherapistGoesToTheDayViewWithTheChatStarted()
    {
        Startup startup;
        startup.app.signIn(devdemo::therapistEmail);
        QCOMPARE(startup.run(), QStringList{Routes::todayView});
        // The chat may start after the page has been chosen, so the counter is polled and not read
        // straight after run.
        QVERIFY(spinUntil([&] { return startup.chat->starts == 1; }));
    }

    void aPatientFromAnIntakeLinkFindsTheProfilesContactData()
    {
        Startup startup;
        startup.app.signIn(devdemo::unassignedPatientEmail);
        // An account without a therapist would have no intake to fill in; the form id in the link
        // supplies one and decides the page.
        const QString link = QStringLiteral("https://app.halvora.com/?formId=") + devdemo::intakeFormId;
        QCOMPARE(startup.run(link), QStringList{Routes::clientPendingIntakeView});
        QCOMPARE(startup.app.flow().patientEmail, std::optional<QString>(devdemo::unassignedPatientEmail));
        // Name and surname arrive as separate values taken from the profile, ready for the intake
        // form, and the professional behind the link is filled in as well.
        QCOMPARE(startup.app.flow().patientName, QStringLiteral("Joaquín"));
        QCOMPARE(startup.app.flow().patientSurname, QStringLiteral("Silva"));
        QVERIFY(startup.app.flow().professional);
    }

    void aFailedRoutingIsLoggedAndEndsOnTheLoginScreen()
    {
        Startup startup;
        startup.app.signIn(devdemo::patientEmail);
        // The held access token still looks good; the server refuses everything.
        startup.app.server.revokeAccessTokens();
        // The clock is not moved, unlike in the refused renewal above, so the session passes the
        // first test and the failure comes later, during routing. That path leaves one log line,
        // and it ends at login because no valid session remains.
        startup.app.server.revokeRefreshTokens();
        LogCapture log;
        QCOMPARE(startup.run(), QStringList{Routes::loginView});
        QCOMPARE(log.countStartingWith(kStartupFailed), 1);
    }

    void aFailedReplacementIsLoggedAndEndsOnTheLoginScreen()
    {
        Startup startup;
        // The day view cannot be built: the replacement itself fails.
        startup.app.signIn(devdemo::therapistEmail);
        LogCapture log;
        // These are the steps of run written out, so that the page factory can be exchanged
        // between the first page and the logic.
        startup.app.navigation().clearStackAndShow(Routes::moreView);
        auto *model = new StartupViewModel(QUrl());
        const auto view = std::make_unique<StartupView>(model);
        // The day view, where a therapist would go, now yields no widget. The login page can still
        // be built, so the fallback has somewhere to land.
        core::locator().get<core::NavigationService>().setPageFactory(
            [](const QString &path, const QVariant &) -> QWidget * {
                return path == QLatin1String(Routes::loginView) || path == QLatin1String(Routes::moreView)
                    ? new QWidget
                    : nullptr;
            });
        runSync(model->runStartupLogic());
        QCoreApplication::processEvents();
        QCOMPARE(log.countStartingWith(kStartupFailed), 1);
        QCOMPARE(startup.app.navigation().pageStack(), QStringList{Routes::loginView});
    }

    void theFirstRouteShowsTheSplashAndStartsOnceShown()
    {
        Startup startup;
        // The stack gets a size but is not shown yet, which allows the layout to be checked before
        // the logic starts.
        startup.app.stack->resize(800, 600);
        startup.app.navigation().clearStackAndShow(Routes::startupView);
        auto *splash = qobject_cast<StartupView *>(startup.app.navigation().currentPage());
        QVERIFY(splash);
        QCOMPARE(splash->objectName(), QStringLiteral("startup-view"));
        QCOMPARE(splash->palette().color(QPalette::Window), QColor(0x0E, 0x15, 0x13));
        auto *icon = splash->findChild<QLabel *>("startup-icon");
        auto *spinner = splash->findChild<QWidget *>("startup-spinner");
        QCOMPARE(icon->size(), QSize(128, 128));
        // The bundled icon fills its area: the brand green at the corner of the "H".
        const QImage drawn = icon->pixmap().toImage();
        QCOMPARE(drawn.size(), QSize(128, 128));
        QCOMPARE(drawn.pixelColor(24, 64), QColor(0x1D, 0x5A, 0x47));
        // The icon is 128 pixels high, so a spinner 152 below the icon's top leaves a gap of 24.
        QCOMPARE(spinner->y() - icon->y(), 152);
        QCOMPARE(spinner->geometry().center().x(), icon->geometry().center().x());
        QVERIFY(splash->findChild<QLabel *>("startup-waiting")->isHidden());

        // Nothing runs before the splash is on screen.
        QCoreApplication::processEvents();
        // The page exists and events have been processed, yet no request has gone out: being built
        // is not enough to start the logic.
        QVERIFY(startup.app.server.requests().isEmpty());
        QCOMPARE(startup.app.navigation().pageStack(), QStringList{Routes::startupView});
        startup.app.stack->show();
        QVERIFY(spinUntil([&] { return !startup.app.navigation().currentRoute().isEmpty(); }));
    }

    // The keyring is locked at the start and its unlock prompt waits for the
    // person (perhaps behind another window): the splash says what it waits
    // for, however long, and goes on once the prompt is answered.
    void theSplashSaysItWaitsForTheKeyring()
    {
        // The argument makes the storage begin with an open unlock prompt, so reading the stored
        // session cannot finish yet.
        Startup startup(true);
        startup.app.stack->resize(800, 600);
        startup.app.navigation().clearStackAndShow(Routes::startupView);
        auto *splash = qobject_cast<StartupView *>(startup.app.navigation().currentPage());
        QVERIFY(splash);
        startup.app.stack->show();
        auto *waiting = splash->findChild<QLabel *>("startup-waiting");
        auto *spinner = splash->findChild<QWidget *>("startup-spinner");
        // The text appears while the logic is waiting, so the test polls for it instead of
        // expecting it at once.
        QVERIFY(spinUntil([&] { return waiting->isVisible(); }));
        QCOMPARE(waiting->text(), QStringLiteral("Esperando el llavero del sistema…"));
        QCOMPARE(waiting->accessibleName(), waiting->text());
        // Below the spinner, centred, whole.
        QVERIFY(waiting->y() >= spinner->geometry().bottom());
        QVERIFY(std::abs(waiting->geometry().center().x() - spinner->geometry().center().x()) <= 1);
        QVERIFY(splash->rect().contains(waiting->geometry()));
        // Compares the width of the drawn text with the label's width, because a label can lie
        // inside the splash and still cut its words.
        QVERIFY(waiting->fontMetrics().horizontalAdvance(waiting->text()) <= waiting->width());
        QVERIFY(!testing_support::saveScreen(splash, QStringLiteral("splash-waiting-for-keyring")).isEmpty());

        // Thirty times the storage read timeout passes on the test clock. The splash must stay and
        // not give up for the login page, since an open prompt is waiting for a person.
        startup.app.time.advance(AuthService::kStorageReadTimeoutMs * 30);
        QCoreApplication::processEvents();
        QCOMPARE(startup.app.navigation().pageStack(), QStringList{Routes::startupView});
        QVERIFY(waiting->isVisible());

        startup.app.storage.answerUnlockPrompt();
        // No account was signed in, so once the storage can be read the login page follows.
        QVERIFY(spinUntil([&] { return startup.app.navigation().currentRoute() == Routes::loginView; }));
    }
};

QTEST_MAIN(TestStartupView)
#include "test_startup_view.moc"
