/*
 * Drives the privacy lock through idle time, background time, sign-in and sign-out, device prompts
 * and other proofs of identity, all on virtual time. The Lock fixture builds the service over a
 * fake session and a fake authenticator and keeps their shared state, so a test can script or
 * change them while the service runs. Time moves only when a test advances it, which makes the
 * three-minute limit exact to the second. An unlock normally starts with unlock(), which tries the
 * device; a password or provider counts only after that has found the device unusable.
 */
#include "services/session/privacy_lock_service.h"

#include "fakes/fake_device_authenticator.h"
#include "fakes/fake_privacy_session.h"
#include "fakes/fake_scheduler.h"
#include "support/run_sync.h"

#include <QTest>

using core::AppLifecycleState;
using platform::DeviceAuthAvailability;
using platform::DeviceAuthOutcome;
using testing_support::runSync;
using testing_support::start;

namespace {

// Milliseconds in a second. The qint64 type carries over to products such as 179 * kSecond, which
// have to match the qint64 column of the background table.
constexpr qint64 kSecond = 1000;

// A service on virtual time with a signed-in session.
struct Lock {
    // The session flags are set before the service is built, because its start-up check reads
    // them. Waiting for ready() means that a test begins with that check finished and, when signed
    // in, with the idle timer running.
    explicit Lock(bool signedIn = true)
    {
        session->ensureResult = signedIn;
        session->authenticated = signedIn;
        // The same scheduler fills both time parameters, so one advance moves everything the
        // service measures by.
        service = std::make_unique<PrivacyLockService>(std::make_unique<FakePrivacySession>(session),
                                                       std::make_unique<FakeDeviceAuthenticator>(device), time, time);
        runSync(service->ready());
    }

    void minimise() { service->onLifecycle(AppLifecycleState::Inactive), service->onLifecycle(AppLifecycleState::Hidden), service->onLifecycle(AppLifecycleState::Paused); }
    // Coming back passes through Hidden and Inactive before Resumed. That Hidden must not restart
    // the time away, or an absence of 180 s would count as zero on return.
    void restore() { service->onLifecycle(AppLifecycleState::Hidden), service->onLifecycle(AppLifecycleState::Inactive), service->onLifecycle(AppLifecycleState::Resumed); }
    // Advances by the whole idle limit, which is enough however much of the current idle period
    // has already passed. It needs a signed-in, unlocked service in the foreground.
    void lockNow()
    {
        time.advance(PrivacyLockService::idleTimeoutMs);
        QVERIFY(service->isLocked());
    }

    // Declared before the service and so destroyed after it: the service holds on to this
    // scheduler for as long as it lives.
    FakeScheduler time;
    // Shared with the fake session inside the service, so a change made here is seen there at
    // once. The authenticator's script below works the same way.
    std::shared_ptr<FakePrivacySession::State> session = std::make_shared<FakePrivacySession::State>();
    std::shared_ptr<FakeDeviceAuthenticator::Script> device = std::make_shared<FakeDeviceAuthenticator::Script>();
    std::unique_ptr<PrivacyLockService> service;
};

} // namespace

class TestPrivacyLockService : public QObject
{
    Q_OBJECT

private slots:
    // The limit is inclusive: nothing happens at 179 s, and at 180 s the lock falls with a single
    // notification. The idle timer is gone afterwards, since a locked service has nothing left to
    // time.
    void locksAfterThreeMinutesWithoutActivity()
    {
        Lock lock;
        int notifications = 0;
        lock.service->addListener([&] { ++notifications; });
        lock.time.advance(179 * kSecond);
        QVERIFY(!lock.service->isLocked());
        QCOMPARE(notifications, 0);
        lock.time.advance(1 * kSecond);
        QVERIFY(lock.service->isLocked());
        QCOMPARE(lock.service->lockGeneration(), 1);
        QCOMPARE(notifications, 1);
        QVERIFY(!lock.service->hasIdleTimer());
    }

    // Activity at 170 s moves the deadline from 180 s to 350 s, so the service is still open at
    // 349 s.
    void activityStartsTheIdlePeriodAgain()
    {
        Lock lock;
        lock.time.advance(170 * kSecond);
        lock.service->noteActivity();
        lock.time.advance(179 * kSecond);
        QVERIFY(!lock.service->isLocked());
        lock.time.advance(1 * kSecond); // 350 s after the start
        QVERIFY(lock.service->isLocked());
    }

    // Activity must neither lift the lock nor arm a timer behind it.
    void activityWhileLockedChangesNothing()
    {
        Lock lock;
        lock.lockNow();
        lock.service->noteActivity();
        QVERIFY(lock.service->isLocked());
        QVERIFY(!lock.service->hasIdleTimer());
    }

    // Three hours in the foreground and ten minutes in the background both pass without a lock
    // while audio is captured. The end of the capture starts a full idle period, so the lock falls
    // 180 s after it and not at once.
    void nothingLocksWhileARecordingCapturesAudio()
    {
        Lock lock;
        lock.service->setCaptureActive(true);
        lock.time.advance(3 * 3600 * kSecond);
        lock.minimise();
        lock.time.advance(600 * kSecond);
        lock.restore();
        QVERIFY(!lock.service->isLocked());
        lock.service->setCaptureActive(false);
        lock.time.advance(179 * kSecond);
        QVERIFY(!lock.service->isLocked());
        lock.time.advance(1 * kSecond);
        QVERIFY(lock.service->isLocked());
    }

    void timeInTheBackground_data()
    {
        QTest::addColumn<qint64>("awayMs");
        QTest::addColumn<bool>("lockedOnReturn");
        QTest::newRow("179 s") << 179 * kSecond << false;
        // An absence of exactly the limit already locks.
        QTest::newRow("180 s") << 180 * kSecond << true;
        QTest::newRow("an hour") << 3600 * kSecond << true;
    }

    void timeInTheBackground()
    {
        QFETCH(qint64, awayMs);
        QFETCH(bool, lockedOnReturn);
        Lock lock;
        lock.minimise();
        // The idle timer stops in the background. The lock is decided on return from the time
        // spent away, which is why the service still reads as unlocked after an hour away, until
        // restore().
        QVERIFY(!lock.service->hasIdleTimer());
        lock.time.advance(awayMs);
        QVERIFY(!lock.service->isLocked());
        lock.restore();
        QCOMPARE(lock.service->isLocked(), lockedOnReturn);
        if (!lockedOnReturn) {
            // A fresh idle period starts on return.
            lock.time.advance(179 * kSecond);
            QVERIFY(!lock.service->isLocked());
            lock.time.advance(1 * kSecond);
            QVERIFY(lock.service->isLocked());
        }
    }

    // The 100 s in front and the 120 s away are not added up: together they pass 180 s, but
    // neither does alone. The return at 220 s starts a new period, which ends at 400 s.
    void minimisedAt100RestoredAt220LocksAt400()
    {
        Lock lock;
        lock.time.advance(100 * kSecond);
        lock.minimise();
        lock.time.advance(120 * kSecond);
        lock.restore();
        QVERIFY(!lock.service->isLocked());
        lock.time.advance(179 * kSecond);
        QVERIFY(!lock.service->isLocked());
        lock.time.advance(1 * kSecond);
        QVERIFY(lock.service->isLocked());
    }

    // Inactive alone keeps the idle timer running, with 1 s left after 179 s. Resumed starts it
    // again, so the lock falls at 359 s.
    void losingTheFocusIsNotTheBackground()
    {
        Lock lock;
        lock.service->onLifecycle(AppLifecycleState::Inactive);
        lock.time.advance(179 * kSecond);
        QVERIFY(lock.service->hasIdleTimer());
        lock.service->onLifecycle(AppLifecycleState::Resumed);
        // Nothing was counted as background; coming back starts a fresh idle period.
        QVERIFY(!lock.service->isLocked());
        lock.time.advance(179 * kSecond);
        QVERIFY(!lock.service->isLocked());
        lock.time.advance(1 * kSecond);
        QVERIFY(lock.service->isLocked());
        QCOMPARE(lock.service->lockGeneration(), 1);
    }

    // The time away counts from the first Hidden: 100 s and 80 s make 180 s, which locks. Counted
    // from the second Hidden it would be 80 s, and the service would stay open.
    void aSecondHideKeepsTheFirstTime()
    {
        Lock lock;
        lock.minimise();
        lock.time.advance(100 * kSecond);
        lock.service->onLifecycle(AppLifecycleState::Hidden);
        lock.time.advance(80 * kSecond);
        lock.restore();
        QVERIFY(lock.service->isLocked());
    }

    // Ten minutes away would lock an open service. On a locked one the return changes nothing, so
    // the generation stays at 1 instead of rising to 2.
    void lockingWhileLockedKeepsTheGeneration()
    {
        Lock lock;
        lock.lockNow();
        lock.minimise();
        lock.time.advance(600 * kSecond);
        lock.restore();
        QVERIFY(lock.service->isLocked());
        QCOMPARE(lock.service->lockGeneration(), 1);
    }

    void signedOutNothingLocks()
    {
        Lock lock(false);
        QVERIFY(!lock.service->isAuthenticated());
        lock.time.advance(3600 * kSecond);
        lock.minimise();
        lock.time.advance(600 * kSecond);
        lock.restore();
        QVERIFY(!lock.service->isLocked());
        // A sign-in arms the idle timer.
        lock.session->signIn();
        // The full period counts from the sign-in; the signed-out time before it does not shorten
        // it.
        lock.time.advance(180 * kSecond);
        QVERIFY(lock.service->isLocked());
    }

    // The failed check outweighs the session's own claim to be authenticated. ready() still
    // completes without throwing, since runSync would pass an exception on to the test.
    void aFailedStartUpCheckCountsAsSignedOut()
    {
        FakeScheduler time;
        auto session = std::make_shared<FakePrivacySession::State>();
        session->ensureThrows = true;
        session->authenticated = true;
        // Built by hand because Lock sets the session flags and waits for ready() in its
        // constructor, before a test could make the check throw.
        PrivacyLockService service(std::make_unique<FakePrivacySession>(session),
                                   std::make_unique<FakeDeviceAuthenticator>(
                                       std::make_shared<FakeDeviceAuthenticator::Script>()),
                                   time, time);
        runSync(service.ready());
        QVERIFY(!service.isAuthenticated());
        QVERIFY(!service.hasIdleTimer());
    }

    void signingOutWhileLockedRemovesTheLockAndTheTimers()
    {
        Lock lock;
        lock.lockNow();
        lock.session->signOut();
        QVERIFY(!lock.service->isLocked());
        QVERIFY(!lock.service->hasIdleTimer());
        // Nothing at all is left in the scheduler, which covers more than the idle timer checked
        // above.
        QCOMPARE(lock.time.pendingCount(), 0);
    }

    void aTokenRefreshWhileLockedKeepsTheLock()
    {
        Lock lock;
        lock.lockNow();
        // A sign-in reported while a session already stands plays the part of a token refresh. It
        // must not open the lock or arm the idle timer.
        lock.session->signIn();
        QVERIFY(lock.service->isLocked());
        QVERIFY(!lock.service->hasIdleTimer());
    }

    void theAuthenticatorsOutcomes_data()
    {
        QTest::addColumn<DeviceAuthOutcome>("outcome");
        QTest::addColumn<bool>("unlocked");
        // Only missing credentials mark the device lock as unavailable. After a cancelled or
        // failed prompt it stays available, so the person can press again.
        QTest::addColumn<bool>("deviceLockAvailable");
        QTest::newRow("verified") << DeviceAuthOutcome::verified << true << true;
        QTest::newRow("cancelled") << DeviceAuthOutcome::cancelled << false << true;
        QTest::newRow("failed") << DeviceAuthOutcome::failed << false << true;
        QTest::newRow("other error") << DeviceAuthOutcome::error << false << true;
        QTest::newRow("no credentials") << DeviceAuthOutcome::notEnrolled << false << false;
    }

    void theAuthenticatorsOutcomes()
    {
        QFETCH(DeviceAuthOutcome, outcome);
        QFETCH(bool, unlocked);
        QFETCH(bool, deviceLockAvailable);
        Lock lock;
        lock.lockNow();
        // A scripted outcome answers the prompt by itself; without one, the prompt stays open
        // until the test calls answer().
        lock.device->outcomes = {outcome};
        runSync(lock.service->unlock());
        QCOMPARE(lock.device->prompts, QStringList{QStringLiteral("Desbloqueá para ver la información clínica")});
        QCOMPARE(lock.service->isLocked(), !unlocked);
        QCOMPARE(lock.service->deviceLockAvailable(), deviceLockAvailable);
        QVERIFY(!lock.service->isUnlocking());
        // The idle timer comes back exactly when the lock is lifted.
        QCOMPARE(lock.service->hasIdleTimer(), unlocked);
    }

    // The second unlock() returns while the first still waits on its prompt, without opening
    // another prompt or asking for the availability again.
    void oneUnlockAtATime()
    {
        Lock lock;
        lock.lockNow();
        auto first = start(lock.service->unlock());
        // The prompt is reached asynchronously, so the test turns the event loop until it shows.
        QVERIFY(testing_support::spinUntil([&] { return lock.device->prompts.size() == 1; }));
        QVERIFY(lock.service->isUnlocking());
        runSync(lock.service->unlock());
        QCOMPARE(lock.device->prompts.size(), 1);
        QCOMPARE(lock.device->availabilityCalls, 1);
        // The prompt takes the window out of the foreground: not counted.
        lock.minimise();
        lock.time.advance(600 * kSecond);
        lock.restore();
        QVERIFY(FakeDeviceAuthenticator::answer(*lock.device, DeviceAuthOutcome::verified));
        QVERIFY(testing_support::spinUntil([&] { return first->done; }));
        QVERIFY(!lock.service->isLocked());
    }

    // The prompt belongs to the first session's lock. By the time it is verified, that session has
    // ended and a new one has locked, so the result must be dropped although it is a success.
    void aPromptThatOutlivesTheSessionLiftsNothing()
    {
        Lock lock;
        lock.lockNow();
        auto attempt = start(lock.service->unlock());
        QVERIFY(testing_support::spinUntil([&] { return lock.device->prompts.size() == 1; }));
        lock.session->signOut();
        QVERIFY(!lock.service->isLocked());
        lock.session->signIn();
        lock.lockNow();
        QVERIFY(FakeDeviceAuthenticator::answer(*lock.device, DeviceAuthOutcome::verified));
        QVERIFY(testing_support::spinUntil([&] { return attempt->done; }));
        // The new session's lock is not lifted by the old session's prompt.
        QVERIFY(lock.service->isLocked());
        // The outdated attempt still has to end the unlocking state, or the new lock could not be
        // tried.
        QVERIFY(!lock.service->isUnlocking());
        // One lock for each session: signing out removes a lock without counting as a new one.
        QCOMPARE(lock.service->lockGeneration(), 2);
    }

    // The first press finds no authenticator and records that without a prompt. The second press
    // stays locked as well and does not ask again, so the availability is queried once for this
    // lock.
    void withoutAnAuthenticatorNoBarePressUnlocks()
    {
        Lock lock;
        lock.device->availability = DeviceAuthAvailability::notAvailable;
        lock.lockNow();
        runSync(lock.service->unlock());
        QVERIFY(lock.service->isLocked());
        QVERIFY(!lock.service->deviceLockAvailable());
        QVERIFY(lock.device->prompts.isEmpty());
        runSync(lock.service->unlock());
        QVERIFY(lock.service->isLocked());
        QCOMPARE(lock.device->availabilityCalls, 1);
    }

    // The rows pair each kind of account with a way of proving identity. A proof the account does
    // not support fails without a message; only a wrong or empty password on a password account
    // gets one.
    void proofOfIdentityWithoutAnAuthenticator_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("viaProvider");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("error");
        const int password = int(IdentityProofKind::password);
        const int google = int(IdentityProofKind::google);
        const int none = int(IdentityProofKind::none);
        QTest::newRow("right password") << password << "clave-buena" << false << true << "";
        QTest::newRow("wrong password") << password << "otra" << false << false << "Contraseña incorrecta.";
        QTest::newRow("empty password") << password << "" << false << false << "Ingresá tu contraseña.";
        QTest::newRow("provider asked of a password account") << password << "" << true << false << "";
        QTest::newRow("google sign-in again") << google << "" << true << true << "";
        QTest::newRow("password asked of a google account") << google << "clave-buena" << false << false << "";
        QTest::newRow("no proof possible") << none << "clave-buena" << false << false << "";
        QTest::newRow("no proof possible, provider") << none << "" << true << false << "";
    }

    void proofOfIdentityWithoutAnAuthenticator()
    {
        QFETCH(int, kind);
        QFETCH(QString, password);
        QFETCH(bool, viaProvider);
        QFETCH(bool, unlocked);
        QFETCH(QString, error);
        Lock lock;
        lock.session->proofKind = IdentityProofKind(kind);
        lock.session->acceptedPassword = QStringLiteral("clave-buena");
        lock.device->availability = DeviceAuthAvailability::notEnrolled;
        lock.lockNow();
        // This press has to come first: it finds the authenticator unusable, and until then a
        // password or provider is refused.
        runSync(lock.service->unlock());
        QVERIFY(!lock.service->deviceLockAvailable());
        const bool result = viaProvider ? runSync(lock.service->unlockWithProvider())
                                        : runSync(lock.service->unlockWithPassword(password));
        QCOMPARE(result, unlocked);
        QCOMPARE(lock.service->isLocked(), !unlocked);
        QCOMPARE(lock.service->proofError(), error);
        QVERIFY(!lock.service->isUnlocking());
    }

    // No unlock() was tried, so the authenticator still counts as usable. Even the right password
    // is refused, and it never reaches the session.
    void noProofIsAskedWhileTheAuthenticatorIsUsable()
    {
        Lock lock;
        lock.session->acceptedPassword = QStringLiteral("clave-buena");
        lock.lockNow();
        QVERIFY(!runSync(lock.service->unlockWithPassword(QStringLiteral("clave-buena"))));
        QVERIFY(lock.service->isLocked());
        QVERIFY(lock.session->passwordsTried.isEmpty());
    }

    // Cancelling is the person's own choice: the lock stays, but unlike a wrong password it leaves
    // no message.
    void aCancelledProviderSignInShowsNothing()
    {
        Lock lock;
        lock.session->proofKind = IdentityProofKind::apple;
        lock.session->providerResult = IdentityProofResult::cancel();
        lock.device->availability = DeviceAuthAvailability::notAvailable;
        lock.lockNow();
        runSync(lock.service->unlock());
        QVERIFY(!runSync(lock.service->unlockWithProvider()));
        QVERIFY(lock.service->isLocked());
        QVERIFY(lock.service->proofError().isEmpty());
    }

    void everyNewLockTriesTheAuthenticatorAgain()
    {
        Lock lock;
        lock.session->acceptedPassword = QStringLiteral("clave-buena");
        lock.device->availability = DeviceAuthAvailability::notAvailable;
        lock.lockNow();
        runSync(lock.service->unlock());
        QVERIFY(runSync(lock.service->unlockWithPassword(QStringLiteral("clave-buena"))));
        // The authenticator itself is still unavailable at this point. Lifting the lock has only
        // cleared what the last attempt found, so the next lock asks the device again.
        QVERIFY(lock.service->deviceLockAvailable());
        lock.device->availability = DeviceAuthAvailability::available;
        lock.device->outcomes = {DeviceAuthOutcome::verified};
        lock.lockNow();
        QCOMPARE(lock.service->lockGeneration(), 2);
        runSync(lock.service->unlock());
        QVERIFY(!lock.service->isLocked());
    }

    // The first listener removes the second while both are being notified. The removed one must
    // not be called any more in that round, and the third must still get its turn.
    void listenersAreToldInOrderAndCanLeave()
    {
        Lock lock;
        QStringList calls;
        int second = 0;
        lock.service->addListener([&] {
            calls << "first";
            lock.service->removeListener(second);
        });
        // The first listener captured this variable by reference, because the id exists only once
        // the second listener has been added.
        second = lock.service->addListener([&] { calls << "second"; });
        lock.service->addListener([&] { calls << "third"; });
        lock.lockNow();
        QCOMPARE(calls, (QStringList{"first", "third"}));
    }
};

// The fakes need no window, so a core application is enough; it still provides the event loop that
// the asynchronous unlocks run on.
QTEST_GUILESS_MAIN(TestPrivacyLockService)
#include "test_privacy_lock_service.moc"
