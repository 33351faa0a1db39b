#include "platform/keychain_secure_store.h"
#include "support/run_sync.h"

#include <QTest>

using testing_support::start;
using testing_support::spinUntil;

// Whatever this machine offers (a keyring, or none at all), a job must finish
// instead of hanging the session's start-up. Where a keyring answers, a value
// written is read back and removed again.
class TestKeychainSecureStore : public QObject
{
    Q_OBJECT

private slots:
    void jobsFinishAndWhatIsWrittenReadsBack()
    {
        platform::KeychainSecureStore store(QStringLiteral("HalvoraTests"));
        const QString key = QStringLiteral("probe-%1").arg(QCoreApplication::applicationPid());

        auto written = start(store.write(key, QStringLiteral("v")));
        QVERIFY(spinUntil([&] { return written->done; }, 5000));
        if (written->error) {
            // No keyring here: reading fails fast too, it does not hang.
            auto read = start(store.read(key));
            QVERIFY(spinUntil([&] { return read->done; }, 5000));
            QVERIFY(read->error);
            QSKIP("no keyring answers on this machine");
        }
        auto read = start(store.read(key));
        QVERIFY(spinUntil([&] { return read->done; }, 5000));
        QVERIFY(!read->error);
        QCOMPARE(*read->value, std::optional<QString>(QStringLiteral("v")));
        auto removed = start(store.remove(key));
        QVERIFY(spinUntil([&] { return removed->done; }, 5000));
        QVERIFY(!removed->error);
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecureStore)
#include "test_keychain_secure_store.moc"
