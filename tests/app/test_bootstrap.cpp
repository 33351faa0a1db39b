#include "app/app_entry.h"
#include "app/application.h"
#include "app/bootstrap.h"
#include "core/owner_gone.h"
#include "firebase/firebase_setup.h"
#include "config/flavor.h"
#include "app/license_registry.h"
#include "services/shell/log_rocket.h"
#include "app/main_app.h"
#include "config/app_settings.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_store.h"
#include "firebase/firebase_app.h"
#include "platform/main_window.h"
#include "platform/secure_store.h"
#include "services/session/auth_service.h"
#include "services/shell/crash_reporting_service.h"
#include "services/shell/desktop_window_service.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using testing_support::LogCapture;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {
QStringList g_events;
FakeScheduler *g_clock = nullptr;

core::Task<> slowStep()
{
    co_await g_clock->sleep(100);
    g_events << "slow";
}

core::Task<> quickStep()
{
    g_events << "quick";
    co_return;
}

core::Task<> failingStep()
{
    g_events << "failing";
    throw std::runtime_error("the clinic time zone could not be loaded");
    co_return;
}

core::Task<> failInBackground()
{
    throw std::runtime_error("boom");
    co_return;
}

core::Task<> recordBody()
{
    g_events << "body";
    co_return;
}

FirebaseOptions validOptions()
{
    return FirebaseOptions{QStringLiteral("AIzaSyTestKeyTestKeyTestKeyTestKey12345"), QStringLiteral("1:42:web:abc"),
                           QStringLiteral("42"), QStringLiteral("halvora-test"), QStringLiteral("halvora-test.firebaseapp.com"),
                           QStringLiteral("halvora-test.firebasestorage.app")};
}

void useFirebaseOptions(const FirebaseOptions &options)
{
    AppSettings settings = AppSettings::defaults();
    settings.firebase = options;
    AppSettings::setCurrentForTests(settings);
}

// The keychain of a machine where no secret service answers. The test owns it,
// so it can answer after the services are gone; the locator holds a stand-in
// that forwards to it.
FakeSecureStore *g_keychain = nullptr;

class TestsKeychain final : public SecureStore
{
public:
    core::Task<std::optional<QString>> read(QString key) override { return g_keychain->read(std::move(key)); }
    core::Task<> write(QString key, QString value) override
    {
        return g_keychain->write(std::move(key), std::move(value));
    }
    core::Task<> remove(QString key) override { return g_keychain->remove(std::move(key)); }
};

core::Task<> useTestsKeychain()
{
    core::locator().replace<SecureStore>(new TestsKeychain);
    co_return;
}

QList<BootstrapStep> stepsWithTestsKeychain()
{
    QList<BootstrapStep> steps;
    for (const BootstrapStep &step : bootstrapSteps()) {
        steps << step;
        if (QByteArray(step.name) == "setupLocator")
            steps << BootstrapStep{"useTestsKeychain", &useTestsKeychain};
    }
    return steps;
}

QStringList stepNames(const QList<BootstrapStep> &steps)
{
    QStringList names;
    for (const BootstrapStep &step : steps)
        names << QString::fromLatin1(step.name);
    return names;
}
} // namespace

class TestBootstrap : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QMainWindow> window;
    int shown = 0;

    std::function<void()> showWindow()
    {
        return [this] {
            ++shown;
            window->show();
        };
    }

private slots:
    void init()
    {
        core::locator().reset();
        F::resetForTests();
        FirebaseApp::deleteAllForTests();
        resetFirebaseMemoForTests();
        LicenseRegistry::resetForTests();
        Application::clearErrorHandlersForTests();
        core::setUnhandledErrorSink({});
        useFirebaseOptions(validOptions());
        g_events.clear();
        shown = 0;
        window = std::make_unique<QMainWindow>();
        window->resize(1024, 700);
        setMainWindow(window.get());
    }

    void cleanup()
    {
        // Let the start-up screen finish its checks before its services go.
        if (core::locator().isCreated<core::NavigationService>()) {
            auto &navigation = core::locator().get<core::NavigationService>();
            spinUntil([&] { return navigation.currentRoute() != QStringLiteral("/startup-view"); });
        }
        window.reset();
        core::locator().reset();
        Application::clearErrorHandlersForTests();
        core::setUnhandledErrorSink({});
        AppSettings::resetForTests();
        F::resetForTests();
        FirebaseApp::deleteAllForTests();
        resetFirebaseMemoForTests();
    }

    void theStepsRunInTheirOrder()
    {
        QCOMPARE(stepNames(bootstrapSteps()),
                 (QStringList{"registerFontLicenses", "setProductionFlavor", "initializeFirebase", "initializeClinicTime",
                              "setupLocator", "initializeWindow", "initializeCrashReporting", "setSnackbarStyle",
                              "setupDialogs", "awaitFonts"}));
    }

    void eachStepIsAwaitedBeforeTheNext()
    {
        FakeScheduler scheduler;
        g_clock = &scheduler;
        auto run = start(runBootstrap({{"slow", &slowStep}, {"quick", &quickStep}}));
        QVERIFY(g_events.isEmpty());
        scheduler.advance(100);
        QVERIFY(spinUntil([&] { return run->done; }));
        QCOMPARE(g_events, (QStringList{"slow", "quick"}));
    }

    void aFailingStepEndsTheSequence()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 runSync(runBootstrap({{"quick", &quickStep}, {"failing", &failingStep}, {"later", &quickStep}})));
        QCOMPARE(g_events, (QStringList{"quick", "failing"}));
    }

    void bootstrapPreparesEverythingTheFirstScreenNeeds()
    {
        runSync(bootstrap());

        QCOMPARE(F::appFlavor(), Flavor::prod);
        QVERIFY(FirebaseApp::exists());

        // Font licences: one lazy source, Figtree first.
        QCOMPARE(LicenseRegistry::sourceCount(), 1);
        const QList<LicenseEntry> licences = LicenseRegistry::entries();
        QCOMPARE(licences.size(), 2);
        QCOMPARE(licences[0].packages, QStringList{"Figtree"});
        QCOMPARE(licences[1].packages, QStringList{"Bricolage Grotesque"});
        for (const LicenseEntry &licence : licences)
            QVERIFY(licence.text.contains(QStringLiteral("SIL OPEN FONT LICENSE")));

        QVERIFY(core::locator().isRegistered<core::NavigationService>());
        QVERIFY(core::locator().get<DesktopWindowService>().initialized());

        const core::SnackbarStyle style = core::locator().get<core::SnackbarService>().style();
        QCOMPARE(style.textColor, QColor(Qt::white));
        QCOMPARE(style.background, QColor::fromRgba(0xFF303030));
        QCOMPARE(style.margin, 16);
        QCOMPARE(style.radius, 0);
        QCOMPARE(style.titleSize, 16);
        QCOMPARE(style.titleWeight, 800);
        QCOMPARE(style.messageSize, 14);
        QCOMPARE(style.messageWeight, 300);
        QVERIFY(style.floating);
        QCOMPARE(style.position, Qt::BottomEdge);
        QCOMPARE(style.displayMs, 3000);
        QCOMPARE(style.animationMs, 1000);
        QCOMPARE(style.curve.type(), QEasingCurve::OutCirc);

        // Start-up itself creates the window, crash-reporting, snackbar,
        // dialog and bottom-sheet services, nothing else of the table.
        const std::vector<QString> created = core::locator().creationOrder();
        const QStringList names(created.begin(), created.end());
        for (const char *name : {"DesktopWindowService", "CrashReportingService", "core::SnackbarService",
                                 "core::DialogService", "core::BottomSheetService"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
        QVERIFY(!names.contains(QStringLiteral("core::NavigationService")));

        // The faces arrive once the window has painted its first frame.
        window->show();
        QVERIFY(spinUntil([] { return QFontDatabase::families().contains(QStringLiteral("Figtree")); }));
    }

    void theProgramShowsTheStartUpRouteAfterTheErrorHooks()
    {
        LogCapture log;
        runSync(startLogRocket([this] { return programBody(window.get(), bootstrapSteps(), showWindow()); }));

        QCOMPARE(log.countStartingWith(QStringLiteral("LogRocket skipped (desktop has no native SDK)")), 1);
        QVERIFY(Application::errorHandlersInstalled());
        QCOMPARE(shown, 1);
        auto *root = qobject_cast<MainApp *>(window->centralWidget());
        QVERIFY(root);
        QCOMPARE(window->windowTitle(), QStringLiteral("Halvora"));
        QCOMPARE(root->windowTitle(), QStringLiteral("Halvora"));

        auto &navigation = core::locator().get<core::NavigationService>();
        QCOMPARE(navigation.currentRoute(), QStringLiteral("/startup-view"));
        QCOMPARE(navigation.pageStack(), QStringList{"/startup-view"});
        QWidget *page = root->navigator()->currentWidget();
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("startup-view"));
        // Without a stored session the start-up screen hands over to sign-in.
        QVERIFY(spinUntil([&] { return navigation.currentRoute() == QStringLiteral("/login-view"); }));
        QCOMPARE(navigation.pageStack(), QStringList{"/login-view"});
    }

    void everyRouteOpensAPageShowingItsPath()
    {
        runSync(programBody(window.get(), bootstrapSteps(), showWindow()));
        auto &navigation = core::locator().get<core::NavigationService>();
        QVERIFY(spinUntil([&] { return navigation.currentRoute() == QStringLiteral("/login-view"); }));
        auto opened = start(navigation.navigateTo(QStringLiteral("/session-prep-view")));
        QVERIFY(spinUntil([&] { return navigation.currentRoute() == QStringLiteral("/session-prep-view"); }));
        QWidget *page = navigation.currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("session-prep-view"));
        QVERIFY(navigation.back(QStringLiteral("done")));
        QVERIFY(spinUntil([&] { return opened->done; }));
        QCOMPARE(opened->value->toString(), QStringLiteral("done"));
    }

    void aFailingStepEndsStartUpBeforeTheRootIsShown_data()
    {
        QTest::addColumn<QString>("failing");
        for (const char *name : {"initializeClinicTime", "setupLocator", "initializeWindow", "initializeCrashReporting",
                                 "setSnackbarStyle", "setupDialogs"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void aFailingStepEndsStartUpBeforeTheRootIsShown()
    {
        QFETCH(QString, failing);
        QList<BootstrapStep> steps = bootstrapSteps();
        for (BootstrapStep &step : steps) {
            if (QString::fromLatin1(step.name) == failing)
                step.run = &failingStep;
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runSync(programBody(window.get(), steps, showWindow())));
        QCOMPARE(window->centralWidget(), nullptr);
        QCOMPARE(shown, 0);
        QVERIFY(!Application::errorHandlersInstalled());
    }

    void aRealFailureOfTheServiceSetUpStopsStartUp()
    {
        // A service registered twice is a programming error of the set-up.
        core::locator().registerLazySingleton<DesktopWindowService>([] { return new DesktopWindowService; });
        QVERIFY_THROWS_EXCEPTION(core::LocatorArgumentError,
                                 runSync(programBody(window.get(), bootstrapSteps(), showWindow())));
        QCOMPARE(window->centralWidget(), nullptr);
        QCOMPARE(shown, 0);
    }

    void aFirebaseFailureDoesNotStopStartUp()
    {
        FirebaseOptions broken = validOptions();
        broken.messagingSenderId.clear();
        useFirebaseOptions(broken);
        LogCapture log;

        runSync(programBody(window.get(), bootstrapSteps(), showWindow()));

        QCOMPARE(log.countStartingWith(QStringLiteral("Firebase.initializeApp failed: ")), 1);
        QVERIFY(!FirebaseApp::exists());
        QVERIFY(qobject_cast<MainApp *>(window->centralWidget()));
        QCOMPARE(shown, 1);
        // Sign-in asking later with its 8 s limit gets the same answer at once.
        auto later = start(ensureFirebaseInitialized(std::chrono::milliseconds(8000)));
        QVERIFY(spinUntil([&] { return later->done; }));
        QCOMPARE(*later->value, false);
    }

    void backgroundErrorsAfterStartUpArePrintedOnceAndTheAppGoesOn()
    {
        runSync(programBody(window.get(), bootstrapSteps(), showWindow()));
        LogCapture log;
        core::spawn(failInBackground(), "TodayViewModel.refresh");
        QVERIFY(spinUntil([&] { return log.countStartingWith(QStringLiteral("Unhandled error: ")) > 0; }));
        QCOMPARE(log.countStartingWith(QStringLiteral("Unhandled error: ")), 1);
        QVERIFY(log.contains(QStringLiteral("Unhandled error: boom\nin TodayViewModel.refresh")));

        // The root is still in place and navigates.
        core::locator().get<core::NavigationService>().clearStackAndShow(QStringLiteral("/login-view"));
        QCOMPARE(core::locator().get<core::NavigationService>().currentRoute(), QStringLiteral("/login-view"));
    }

    void theEntryShowsTheWindowOnceTheRootIsInPlace()
    {
        bool hadRootWhenShown = false;
        startHalvora(*window, [this, &hadRootWhenShown] {
            hadRootWhenShown = qobject_cast<MainApp *>(window->centralWidget()) != nullptr;
            QCoreApplication::exit(0);
        });
        // Nothing runs before the event loop does.
        QVERIFY(!F::isSet());
        QTimer guard;
        guard.callOnTimeout([] { QCoreApplication::exit(2); });
        guard.start(10'000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(hadRootWhenShown);
    }

    // The window closes while start-up still waits for the stored session, and
    // the failing keychain answers only afterwards: nothing resumes into the
    // closed services, asks the keychain again or reports a failure.
    void closingDuringTheSessionCheckWithAFailingKeychainLeavesNothingRunning()
    {
        FakeSecureStore keychain;
        keychain.failReads = true;
        keychain.holdReads = true;
        g_keychain = &keychain;
        LogCapture log;
        runSync(programBody(window.get(), stepsWithTestsKeychain(), showWindow()));
        auto &navigation = core::locator().get<core::NavigationService>();
        QVERIFY(spinUntil([&] { return keychain.reads == 1; }));
        QCOMPARE(navigation.currentRoute(), QStringLiteral("/startup-view"));

        window.reset();
        core::locator().reset();
        // The keychain's late answer, then past the stored session's read and
        // write limits: whatever still waited ends without touching the closed
        // services (a sanitizer build reports any use of their memory).
        keychain.releaseReads();
        QTest::qWait(int(AuthService::kStorageReadTimeoutMs + 2 * AuthService::kStorageWriteTimeoutMs + 200));
        QCOMPARE(keychain.log, QStringList{QStringLiteral("read oauth_access_token")});
        QCOMPARE(log.lines().filter(QStringLiteral(" failed: ")), QStringList());
        QCOMPARE(log.countStartingWith(QStringLiteral("Discarding unreadable stored tokens: ")), 0);
        g_keychain = nullptr;
    }

    void theEntryEndsTheEventLoopWhenStartUpFails()
    {
        core::locator().registerLazySingleton<CrashReportingService>([] { return new CrashReportingService; });
        LogCapture log;
        bool shownAnyway = false;
        startHalvora(*window, [&shownAnyway] { shownAnyway = true; });
        QTimer guard;
        guard.callOnTimeout([] { QCoreApplication::exit(2); });
        guard.start(10'000);
        QCOMPARE(QCoreApplication::exec(), 1);
        QVERIFY(!shownAnyway);
        QCOMPARE(window->centralWidget(), nullptr);
        QCOMPARE(log.countStartingWith(QStringLiteral("Start-up failed: ")), 1);
    }

    void startLogRocketPrintsItsLineThenRunsTheBodyAtOnce()
    {
        LogCapture log;
        auto run = start(startLogRocket(&recordBody));
        QVERIFY(run->done);
        QCOMPARE(g_events, QStringList{"body"});
        QCOMPARE(log.lines(), QStringList{"LogRocket skipped (desktop has no native SDK)"});
        QVERIFY(!logRocketEnabled());
        QVERIFY(logRocketNavigatorObservers().isEmpty());
        QWidget root;
        QCOMPARE(wrapLogRocket(&root), &root);
    }
};

QTEST_MAIN(TestBootstrap)
#include "test_bootstrap.moc"
