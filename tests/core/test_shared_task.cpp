#include "core/async.h"

#include "support/run_sync.h"

#include <QTest>

namespace {
core::Task<std::shared_ptr<int>> loadToken(std::shared_ptr<int> token)
{
    co_return token;
}
} // namespace

// Many callers awaiting one operation (a token refresh, a hub start) after it
// finished must all get the same result, and the operation must keep it.
class TestSharedTask : public QObject
{
    Q_OBJECT

private slots:
    void everyAwaiterOfASettledTaskGetsTheResult()
    {
        std::weak_ptr<int> watch;
        {
            auto token = std::make_shared<int>(11);
            watch = token;
            core::SharedTask<std::shared_ptr<int>> shared(loadToken(std::move(token)));
            QVERIFY(shared.isSettled());
            for (int i = 0; i < 3; ++i) {
                const auto value = testing_support::runSync(shared.result());
                QVERIFY(value);
                QCOMPARE(*value, 11);
            }
            QVERIFY(!watch.expired());
        }
        QVERIFY(watch.expired());
    }
};

QTEST_GUILESS_MAIN(TestSharedTask)
#include "test_shared_task.moc"
