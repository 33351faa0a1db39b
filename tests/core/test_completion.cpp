/*
 * Checks a one-shot result that coroutines await: it is completed once, and awaiters wake through
 * the event loop or, when it is already finished, go on at once. Each test starts its awaiters
 * with start(), which gives back a record of done and value, and spins the loop until they finish.
 */
#include "core/completion.h"

#include "support/run_sync.h"

#include <QTest>

using core::Completion;
using testing_support::spinUntil;
using testing_support::start;

class TestCompletion : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheFirstResultCounts()
    {
        Completion<QString> closed;
        auto waiting = start(closed.result());
        QVERIFY(!waiting->done);
        QVERIFY(closed.complete("guardado"));
        QVERIFY(!closed.complete("descartado"));
        // The awaiter resumes from the event loop, never inside complete().
        QVERIFY(!waiting->done);
        QVERIFY(spinUntil([&] { return waiting->done; }));
        QCOMPARE(*waiting->value, QString("guardado"));
    }

    void copiesShareOneResultAndLateAwaitersGetItAtOnce()
    {
        Completion<int> original;
        Completion<int> copy = original;
        auto first = start(original.result());
        auto second = start(copy.result());
        // Completing through the copy has to reach the awaiter that came in through the original,
        // so both handles must refer to one state.
        copy.complete(3);
        QVERIFY(original.isCompleted());
        QVERIFY(spinUntil([&] { return first->done && second->done; }));
        QCOMPARE(*first->value, 3);
        QCOMPARE(*second->value, 3);
        for (int i = 0; i < 3; ++i) {
            auto late = start(original.result());
            // No event loop turn lies between start() and this check, so a finished result must
            // not suspend its awaiter.
            QVERIFY(late->done);
            QCOMPARE(*late->value, 3);
        }
    }

    void awaitingAFinishedResultKeepsIt()
    {
        // Tells when the last owner is gone; token is moved into complete(), so the test itself
        // keeps none.
        std::weak_ptr<int> watch;
        {
            Completion<std::shared_ptr<int>> closed;
            auto token = std::make_shared<int>(7);
            watch = token;
            closed.complete(std::move(token));
            for (int i = 0; i < 3; ++i) {
                const auto value = testing_support::runSync(closed.result());
                QVERIFY(value);
                QCOMPARE(*value, 7);
            }
            // Still held by the completion, not released early by an awaiter.
            QVERIFY(!watch.expired());
        }
        QVERIFY(watch.expired());
    }
};

QTEST_GUILESS_MAIN(TestCompletion)
#include "test_completion.moc"
