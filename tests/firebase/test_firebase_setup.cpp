#include "firebase/firebase_setup.h"
#include "config/flavor.h"
#include "config/app_settings.h"
#include "core/service_locator.h"
#include "fakes/fake_scheduler.h"
#include "firebase/firebase_app.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QTest>

using namespace std::chrono_literals;
using testing_support::LogCapture;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {
FakeScheduler *g_scheduler = nullptr;
int g_initializations = 0;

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

// An initialisation that takes 20 s, as on a slow network.
core::Task<bool> slowInitialization()
{
    ++g_initializations;
    co_await g_scheduler->sleep(20'000);
    FirebaseApp::initializeApp(validOptions());
    co_return true;
}
} // namespace

class TestFirebaseSetup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        core::locator().reset();
        g_scheduler = new FakeScheduler;
        core::locator().replace<core::Scheduler>(g_scheduler);
        g_initializations = 0;
        F::resetForTests();
        F::setAppFlavor(Flavor::prod);
        FirebaseApp::deleteAllForTests();
        resetFirebaseMemoForTests();
        useFirebaseOptions(validOptions());
    }

    void cleanup()
    {
        resetFirebaseMemoForTests();
        FirebaseApp::deleteAllForTests();
        AppSettings::resetForTests();
        F::resetForTests();
        core::locator().reset();
    }

    void configuredOptionsGiveTheDefaultApp()
    {
        QVERIFY(runSync(ensureFirebaseInitialized()));
        QVERIFY(FirebaseApp::exists());
        QCOMPARE(FirebaseApp::app().options(), validOptions());
        QCOMPARE(FirebaseApp::app().name(), FirebaseApp::defaultAppName());
    }

    void wrongOptionsAreLoggedAndNeverRetried()
    {
        FirebaseOptions options = validOptions();
        options.apiKey.clear();
        useFirebaseOptions(options);
        LogCapture log;

        QVERIFY(!runSync(ensureFirebaseInitialized()));
        QCOMPARE(log.countStartingWith(QStringLiteral("Firebase.initializeApp failed: ")), 1);
        QVERIFY(log.lines().constFirst().contains(QStringLiteral("apiKey")));
        QVERIFY(log.lines().constFirst().contains(QLatin1Char('\n')));

        // A later caller with a time-out gets the shared result at once, and
        // nothing is attempted again even though the options are now right.
        useFirebaseOptions(validOptions());
        auto later = start(ensureFirebaseInitialized(8000ms));
        QVERIFY(spinUntil([&] { return later->done; }));
        QCOMPARE(*later->value, false);
        QCOMPARE(g_scheduler->now(), qint64(0));
        QCOMPARE(log.countStartingWith(QStringLiteral("Firebase.initializeApp failed: ")), 1);
        QCOMPARE(log.countStartingWith(QStringLiteral("Firebase.initializeApp timed out")), 0);
        QVERIFY(!FirebaseApp::exists());
    }

    void noOptionsAtAllGiveFalseQuietly()
    {
        useFirebaseOptions(FirebaseOptions{});
        LogCapture log;
        QVERIFY(!runSync(ensureFirebaseInitialized()));
        QVERIFY(log.lines().isEmpty());
        QVERIFY(!FirebaseApp::exists());
    }

    void theTestingFlavourHasNoFirebaseProject()
    {
        F::resetForTests();
        F::setAppFlavor(Flavor::qa);
        QVERIFY(!firebaseOptionsForFlavor().has_value());
        F::resetForTests();
        QVERIFY_THROWS_EXCEPTION(std::logic_error, firebaseOptionsForFlavor());
    }

    void anExistingAppAnswersTrueWithoutInitialisingAgain()
    {
        FirebaseOptions other = validOptions();
        other.projectId = QStringLiteral("already-there");
        FirebaseApp::initializeApp(other);
        // Options that would fail show that nothing is initialised again.
        FirebaseOptions broken = validOptions();
        broken.appId.clear();
        useFirebaseOptions(broken);
        LogCapture log;

        QVERIFY(runSync(ensureFirebaseInitialized()));
        QCOMPARE(FirebaseApp::apps().size(), 1);
        QCOMPARE(FirebaseApp::app().options().projectId, QStringLiteral("already-there"));
        QVERIFY(log.lines().isEmpty());
    }

    void aSlowInitialisationTimesOutForOneCallerOnly()
    {
        resetFirebaseMemoForTests(&slowInitialization);
        LogCapture log;

        auto patient = start(ensureFirebaseInitialized());
        auto hurried = start(ensureFirebaseInitialized(8000ms));
        g_scheduler->advance(7999);
        QVERIFY(!hurried->done);

        g_scheduler->advance(1);
        QVERIFY(spinUntil([&] { return hurried->done; }));
        QCOMPARE(*hurried->value, false);
        QVERIFY(log.contains(QStringLiteral("Firebase.initializeApp timed out after 8000ms")));
        QVERIFY(!patient->done);

        // A caller arriving now, without a time-out, still gets the final result.
        auto late = start(ensureFirebaseInitialized());
        g_scheduler->advance(12'000);
        QVERIFY(spinUntil([&] { return patient->done && late->done; }));
        QCOMPARE(*patient->value, true);
        QCOMPARE(*late->value, true);
        QCOMPARE(g_initializations, 1);
        QCOMPARE(log.countStartingWith(QStringLiteral("Firebase.initializeApp timed out")), 1);

        // Settled: a caller with a time-out answers at once without a timer.
        auto after = start(ensureFirebaseInitialized(8000ms));
        QVERIFY(spinUntil([&] { return after->done; }));
        QCOMPARE(*after->value, true);
        QCOMPARE(g_scheduler->pendingCount(), 0);
    }

    void aTimedOutCallerSeesAnAppThatExistsByThen()
    {
        resetFirebaseMemoForTests(&slowInitialization);
        auto hurried = start(ensureFirebaseInitialized(8000ms));
        g_scheduler->advance(5000);
        FirebaseApp::initializeApp(validOptions());
        g_scheduler->advance(3000);
        QVERIFY(spinUntil([&] { return hurried->done; }));
        QCOMPARE(*hurried->value, true);
        g_scheduler->advance(12'000);
    }

    void aResultBeforeTheTimeOutCancelsTheTimer()
    {
        resetFirebaseMemoForTests(&slowInitialization);
        LogCapture log;
        auto caller = start(ensureFirebaseInitialized(30'000ms));
        g_scheduler->advance(20'000);
        QVERIFY(spinUntil([&] { return caller->done; }));
        QCOMPARE(*caller->value, true);
        g_scheduler->advance(10'000);
        QCOMPARE(log.countStartingWith(QStringLiteral("Firebase.initializeApp timed out")), 0);
    }
};

QTEST_GUILESS_MAIN(TestFirebaseSetup)
#include "test_firebase_setup.moc"
