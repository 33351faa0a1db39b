/*
 * Runs a browser sign-in wait through each of its endings: a callback address, a cancel, a
 * time-out and a browser that doesn't open. A fake launcher records the opened address and a fake
 * scheduler is advanced by hand, so no real browser or clock takes part. Each test starts `open`,
 * triggers one ending, spins until the outcome is done and then checks its value or error.
 */
#include "platform/browser_web_auth_session.h"

#include "fakes/fake_scheduler.h"
#include "fakes/fake_url_launcher.h"
#include "support/run_sync.h"

#include <QSignalSpy>
#include <QTest>

using testing_support::spinUntil;
using testing_support::start;

namespace {

// Rethrows the stored exception because its type can't be read from the pointer. `error` must not
// be null, as std::rethrow_exception requires; another exception type gives false, so the caller's
// check fails instead of the exception escaping.
bool cancelled(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::WebAuthCanceled &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

class TestBrowserWebAuthSession : public QObject
{
    Q_OBJECT

private slots:
    void theFirstAddressOfTheSchemeEndsTheWait()
    {
        // Declared before the session, so both fakes are destroyed after it.
        FakeScheduler time;
        FakeUrlLauncher launcher;
        platform::BrowserWebAuthSession session(launcher, time);
        QSignalSpy waiting(&session, &platform::BrowserWebAuthSession::waitingChanged);
        auto outcome = start(session.open(QUrl(QStringLiteral("https://appleid.example/auth")), QStringLiteral("halvora"), 300'000));
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://appleid.example/auth"))});
        QVERIFY(session.isWaiting());
        // Addresses of other schemes, or with no wait running, are ignored.
        QVERIFY(!session.deliverCallback(QUrl(QStringLiteral("https://apple-callback/?x=1"))));
        // The scheme matches whatever its case, and the whole address, fragment included, becomes
        // the outcome.
        QVERIFY(session.deliverCallback(QUrl(QStringLiteral("HALVORA://apple-callback#apple_handoff=h"))));
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(*outcome->value, QUrl(QStringLiteral("HALVORA://apple-callback#apple_handoff=h")));
        QVERIFY(!session.isWaiting());
        QVERIFY(!session.deliverCallback(QUrl(QStringLiteral("halvora://apple-callback"))));
        // One signal for the start of the wait and one for its end; the two ignored addresses add
        // none.
        QCOMPARE(waiting.size(), 2);
    }

    void cancelTimeOutAndABrowserThatDoesNotOpen_data()
    {
        QTest::addColumn<int>("how"); // 0 cancel, 1 time-out, 2 no browser
        QTest::newRow("cancelled") << 0;
        QTest::newRow("timed out") << 1;
        QTest::newRow("no browser") << 2;
    }

    void cancelTimeOutAndABrowserThatDoesNotOpen()
    {
        QFETCH(int, how);
        FakeScheduler time;
        FakeUrlLauncher launcher;
        // Only case 2 makes the launcher answer false, and then `open` must end with neither a
        // cancel nor any time passing.
        launcher.answer = how != 2;
        platform::BrowserWebAuthSession session(launcher, time);
        auto outcome = start(session.open(QUrl(QStringLiteral("https://appleid.example/auth")), QStringLiteral("halvora"), 300'000));
        if (how == 0)
            session.cancel();
        if (how == 1) {
            // Checks the exact edge: at 299,999 the wait still runs, and one more step reaches the
            // 300,000 given to `open`.
            time.advance(299'999);
            QVERIFY(!outcome->done);
            time.advance(1);
        }
        QVERIFY(spinUntil([&] { return outcome->done; }));
        // All three endings reach the caller as the same WebAuthCanceled.
        QVERIFY(cancelled(outcome->error));
        QVERIFY(!session.isWaiting());
    }
};

QTEST_GUILESS_MAIN(TestBrowserWebAuthSession)
#include "test_browser_web_auth_session.moc"
