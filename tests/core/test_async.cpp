/*
 * Checks the coroutine helpers SharedTask and spawn, the busy, error and notification handling of
 * BaseViewModel, and the FakeScheduler that drives them. Time is virtual: a coroutine waiting in
 * sleep goes on only when a test advances the scheduler far enough. start launches a task and
 * returns a record with done, value and error. A test usually starts work, advances the clock,
 * spins the event loop until done is set and then reads the record.
 */
#include "core/async.h"
#include "core/base_view_model.h"
#include "fakes/fake_scheduler.h"
#include "support/run_sync.h"

#include <QSignalSpy>
#include <QTest>

using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {
// The scheduler is held as a plain pointer across the wait, so it must outlive the coroutine.
core::Task<int> valueAfter(FakeScheduler *scheduler, qint64 ms, int value)
{
    co_await scheduler->sleep(ms);
    co_return value;
}

core::Task<int> failingAfter(FakeScheduler *scheduler, qint64 ms)
{
    co_await scheduler->sleep(ms);
    // Thrown after the wait, so the failure leaves a resumed coroutine and not the call that
    // created it.
    throw std::runtime_error("refresh rejected");
}

// Takes the shared task by value, so the copy lives in the coroutine's frame for as long as it
// waits. Copies stand for the same piece of work.
core::Task<int> awaitShared(core::SharedTask<int> shared)
{
    co_return co_await shared.result();
}

core::Task<> failNow()
{
    throw std::runtime_error("boom");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the plain call and never be stored in a task.
    co_return;
}

core::Task<> sleepThenFail(FakeScheduler *scheduler)
{
    co_await scheduler->sleep(10);
    throw std::runtime_error("no se pudo");
}

core::Task<> sleepOnly(FakeScheduler *scheduler, qint64 ms)
{
    co_await scheduler->sleep(ms);
}

class Model : public core::BaseViewModel
{
public:
    core::Task<> loadThenCount(FakeScheduler *scheduler, int *count)
    {
        // Must be taken before the first wait, while the model surely exists. It is a local, so it
        // can still be read once the model is gone.
        const auto guard = aliveGuard();
        co_await scheduler->sleep(100);
        // The model may have been disposed or deleted during the wait, so nothing of it may be
        // touched before this check.
        if (!guard)
            co_return;
        ++*count;
    }
};
} // namespace

class TestAsync : public QObject
{
    Q_OBJECT

private slots:
    void sharedTaskGivesEveryAwaiterTheSameResult()
    {
        FakeScheduler scheduler;
        core::SharedTask<int> shared(valueAfter(&scheduler, 50, 7));
        auto a = start(awaitShared(shared));
        auto b = start(awaitShared(shared));
        // Both awaiters are waiting before the value exists, so one result has to wake two
        // coroutines.
        QVERIFY(!a->done && !b->done);
        scheduler.advance(50);
        QVERIFY(spinUntil([&] { return a->done && b->done; }));
        QCOMPARE(*a->value, 7);
        QCOMPARE(*b->value, 7);
        // Once settled it answers at once.
        QCOMPARE(runSync(awaitShared(shared)), 7);
    }

    void sharedTaskBroadcastsTheFailure()
    {
        FakeScheduler scheduler;
        core::SharedTask<int> shared(failingAfter(&scheduler, 20));
        auto a = start(awaitShared(shared));
        auto b = start(awaitShared(shared));
        scheduler.advance(20);
        QVERIFY(spinUntil([&] { return a->done && b->done; }));
        QVERIFY(a->error);
        QVERIFY(b->error);
        QCOMPARE(core::errorText(a->error), QStringLiteral("refresh rejected"));
    }

    void spawnLogsAndReportsFailuresInsteadOfLosingThem()
    {
        QString seenWhere;
        QString seenError;
        // The sink is global and refers to locals of this test, so it has to be taken out again
        // before the test ends.
        core::setUnhandledErrorSink([&](const QString &where, const QString &error) {
            seenWhere = where;
            seenError = error;
        });
        // Has to be announced before the call that logs it. QtTest fails the test if the message
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, "Sync.run failed: boom");
        // The task fails before any wait, so the sink has been called by the time spawn returns.
        core::spawn(failNow(), "Sync.run");
        QCOMPARE(seenWhere, QStringLiteral("Sync.run"));
        QCOMPARE(seenError, QStringLiteral("boom"));

        FakeScheduler scheduler;
        QTest::ignoreMessage(QtWarningMsg, "Later.run failed: no se pudo");
        core::spawn(sleepThenFail(&scheduler), "Later.run");
        // This failure comes after a wait. It is checked without spinning, so advance must resume
        // the coroutine before it returns.
        scheduler.advance(10);
        QCOMPARE(seenWhere, QStringLiteral("Later.run"));
        core::setUnhandledErrorSink({});
    }

    void fakeSchedulerFiresTimersInDeadlineOrder()
    {
        FakeScheduler scheduler;
        QStringList fired;
        // The handles are kept in variables because a timer is dropped when its handle is
        // destroyed.
        auto late = scheduler.once(300, [&] { fired << "late"; });
        auto early = scheduler.once(100, [&] { fired << "early"; });
        auto cancelled = scheduler.once(200, [&] { fired << "cancelled"; });
        auto ticking = scheduler.every(150, [&] { fired << QStringLiteral("tick@%1").arg(scheduler.now()); });
        cancelled.cancel();
        // Up to 299 only the timers at 100 and 150 are due, as the one at 200 was cancelled.
        // During a callback now() gives the timer's own deadline, hence "tick@150" and not
        // "tick@299".
        scheduler.advance(299);
        QCOMPARE(fired, (QStringList{"early", "tick@150"}));
        scheduler.advance(1);
        // Equal deadlines fire in the order they were set: "late" was set before the tick re-armed.
        QCOMPARE(fired, (QStringList{"early", "tick@150", "late", "tick@300"}));
        ticking.cancel();
        scheduler.advance(1000);
        QCOMPARE(fired.size(), 4);
        // 299 + 1 + 1000 = 1300: the clock moves on even when no timer is left.
        QCOMPARE(scheduler.monotonicMs(), 1300);
    }

    void destroyedTimerHandleNeverFires()
    {
        FakeScheduler scheduler;
        bool fired = false;
        {
            // The handle goes out of scope at the end of the block, before the clock has moved,
            // and takes its timer with it.
            auto handle = scheduler.once(10, [&] { fired = true; });
        }
        scheduler.advance(100);
        QVERIFY(!fired);
    }

    void busyKeysAndErrorsFollowTheWork()
    {
        FakeScheduler scheduler;
        Model model;
        QSignalSpy changed(&model, &core::BaseViewModel::changed);
        auto run = start(model.runBusy(QStringLiteral("content"), sleepOnly(&scheduler, 100)));
        QVERIFY(model.busy(QStringLiteral("content")));
        // Work under a key marks only that key as busy, not the model as a whole.
        QVERIFY(!model.isBusy());
        scheduler.advance(100);
        QVERIFY(spinUntil([&] { return run->done; }));
        QVERIFY(!model.busy(QStringLiteral("content")));
        QVERIFY(!model.hasErrorFor(QStringLiteral("content")));

        auto failing = start(model.runBusy(QStringLiteral("submit"), sleepThenFail(&scheduler)));
        scheduler.advance(10);
        QVERIFY(spinUntil([&] { return failing->done; }));
        QVERIFY(!failing->error); // recorded, not rethrown
        QCOMPARE(model.errorFor(QStringLiteral("submit")), QStringLiteral("no se pudo"));

        auto rethrown = start(model.runBusy(QStringLiteral("submit"), sleepThenFail(&scheduler), core::BaseViewModel::Rethrow::Yes));
        QVERIFY(!model.hasErrorFor(QStringLiteral("submit"))); // cleared when the key starts again
        scheduler.advance(10);
        QVERIFY(spinUntil([&] { return rethrown->done; }));
        // With Rethrow::Yes the awaiter receives the exception, unlike the run before it.
        QVERIFY(rethrown->error);
        // Changes are merged per turn of the event loop, so only a lower bound is checked here.
        QVERIFY(changed.count() >= 1);
    }

    void notificationsAreCoalescedPerTurn()
    {
        Model model;
        QSignalSpy changed(&model, &core::BaseViewModel::changed);
        for (int i = 0; i < 10; ++i)
            model.notifyListeners();
        // Ten calls and one busy change make eleven requests, which must give a single signal on
        // the next turn.
        model.setBusyFor(QStringLiteral("a"), true);
        QCOMPARE(changed.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        // A new request after delivery must queue a new signal, so the pending mark cannot stay
        // set.
        model.notifyListeners();
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 2);
    }

    void disposedModelStopsNotifyingAndItsCoroutinesStop()
    {
        FakeScheduler scheduler;
        Model model;
        int count = 0;
        QSignalSpy changed(&model, &core::BaseViewModel::changed);
        auto load = start(model.loadThenCount(&scheduler, &count));
        // This notification is still queued when the model is disposed, and must then not be
        // delivered.
        model.notifyListeners();
        model.dispose();
        scheduler.advance(100);
        QVERIFY(spinUntil([&] { return load->done; }));
        QCOMPARE(count, 0);
        QCOMPARE(changed.count(), 0);
    }

    void coroutineOfADeletedModelDoesNotTouchIt()
    {
        FakeScheduler scheduler;
        auto *model = new Model;
        int count = 0;
        auto load = start(model->loadThenCount(&scheduler, &count));
        // The coroutine is still waiting in sleep, so its own pointer to the model is dangling
        // from here on. Only the guard in its frame tells it to stop.
        delete model;
        scheduler.advance(100);
        QVERIFY(spinUntil([&] { return load->done; }));
        QCOMPARE(count, 0);
    }
};

QTEST_GUILESS_MAIN(TestAsync)
#include "test_async.moc"
