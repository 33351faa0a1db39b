/*
 * Checks that long values are split over several entries of a size-limited store and come back
 * whole. A value of up to 2000 UTF-8 bytes takes one entry under its own key; a longer one takes
 * numbered parts such as `k#0` and `k#1` besides the entry `k`. The tests write through the
 * chunked store, inspect or damage the entries in the fake keychain, and read back through the
 * chunked store.
 */
#include "fakes/fake_secure_store.h"
#include "platform/chunked_secure_store.h"
#include "support/run_sync.h"

#include <QTest>

using platform::ChunkedSecureStore;
using testing_support::runSync;

namespace {
// `store` owns the fake through its unique_ptr; `keychain` is only a view into it and must not be
// deleted. It has to stay declared first, because members are initialised in that order and
// `store` takes the pointer.
struct Store {
    FakeSecureStore *keychain = new FakeSecureStore;
    ChunkedSecureStore store{std::unique_ptr<SecureStore>(keychain)};
    Store() { keychain->maxValueBytes = 2560; } // Windows Credential Manager's limit
};

// Digits take one byte each in UTF-8, so the length of the text is also its size in bytes.
QString tokenOf(int bytes)
{
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += QString::number(i % 10);
    return text.left(bytes);
}
} // namespace

class TestChunkedSecureStore : public QObject
{
    Q_OBJECT

private slots:
    void valuesRoundTripWhateverTheirSize_data()
    {
        // Above 2000 bytes, `entries` is the number of parts plus one: 5000 bytes need three
        // parts, so 4. The "ñ" row has only 1500 characters but 3000 bytes, so it is split too:
        // size counts in bytes.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("entries");
        QTest::newRow("short") << QStringLiteral("abc") << 1;
        QTest::newRow("exactly the limit") << tokenOf(2000) << 1;
        QTest::newRow("one byte over") << tokenOf(2001) << 3;
        QTest::newRow("long access token") << tokenOf(5000) << 4;
        QTest::newRow("multi-byte text over the limit") << QString(1500, QChar(0x00F1)) << 3; // 3000 bytes of "ñ"
    }
    void valuesRoundTripWhateverTheirSize()
    {
        QFETCH(QString, value);
        QFETCH(int, entries);
        Store s;
        runSync(s.store.write(QStringLiteral("oauth_access_token"), value));
        QCOMPARE(int(s.keychain->values.size()), entries);
        for (const QString &stored : s.keychain->values)
            QVERIFY(stored.toUtf8().size() <= 2000);
        QCOMPARE(runSync(s.store.read(QStringLiteral("oauth_access_token"))), std::optional<QString>(value));
    }

    void aShorterValueRemovesThePartsItNoLongerNeeds()
    {
        Store s;
        // 7000 bytes make four parts and the entry `k`, 5 in all. Rewriting with 3000 bytes needs
        // two parts, so `k#2` and `k#3` must go.
        runSync(s.store.write(QStringLiteral("k"), tokenOf(7000)));
        QCOMPARE(s.keychain->values.size(), 5);
        runSync(s.store.write(QStringLiteral("k"), tokenOf(3000)));
        QCOMPARE(s.keychain->values.keys(), (QStringList{"k", "k#0", "k#1"}));
        runSync(s.store.write(QStringLiteral("k"), QStringLiteral("short")));
        QCOMPARE(s.keychain->values.keys(), QStringList{"k"});
        QCOMPARE(runSync(s.store.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("short")));
    }

    void aMissingPartMakesTheValueUnreadableNotTruncated()
    {
        Store s;
        runSync(s.store.write(QStringLiteral("k"), tokenOf(5000)));
        // Part 1 is the middle one of three, so the first and last parts are still there when the
        // read has to fail.
        s.keychain->values.remove(ChunkedSecureStore::partKey(QStringLiteral("k"), 1));
        QVERIFY_THROWS_EXCEPTION(platform::SecureStoreError, runSync(s.store.read(QStringLiteral("k"))));
    }

    void removingTakesThePartsAlong()
    {
        Store s;
        runSync(s.store.write(QStringLiteral("k"), tokenOf(5000)));
        runSync(s.store.write(QStringLiteral("other"), QStringLiteral("x")));
        runSync(s.store.remove(QStringLiteral("k")));
        QCOMPARE(s.keychain->values.keys(), QStringList{"other"});
        // A removed key reads as an empty optional, not as an error, and removing a key that was
        // never written must not throw either.
        QCOMPARE(runSync(s.store.read(QStringLiteral("k"))), std::optional<QString>());
        runSync(s.store.remove(QStringLiteral("never-written")));
    }
};

QTEST_GUILESS_MAIN(TestChunkedSecureStore)
#include "test_chunked_secure_store.moc"
