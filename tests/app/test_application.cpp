/*
 * Checks that an exception thrown while Qt delivers an event is caught by Application, logged, and
 * does not stop the program. A widget that throws on purpose receives one posted and one directly
 * sent event, and the captured log shows how each is worded. The hooks and the service locator are
 * global, so they are set up before and taken down after every test.
 */
#include "app/app_entry.h"
#include "app/application.h"
#include "core/service_locator.h"
#include "services/shell/crash_reporting_service.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QResizeEvent>
#include <QTest>
#include <QWidget>

using testing_support::LogCapture;
using testing_support::spinUntil;

namespace {
// Has no Q_OBJECT, so its meta-object is that of QWidget; this is why the expected report says
// QWidget and not Thrower.
class Thrower : public QWidget
{
public:
    int userEvents = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User) {
            // Counted before throwing, so the failed delivery is included. Only the first event
            // throws; the second shows that delivery still works.
            if (++userEvents == 1)
                throw std::runtime_error("socket closed");
            return true;
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *) override { throw std::runtime_error("layout overflow"); }
};
} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        core::locator().reset();
        core::locator().registerLazySingleton<CrashReportingService>([] { return new CrashReportingService; });
        installErrorHooks();
    }

    // Runs after failed tests too. The error hooks are removed before the locator's services are
    // dropped.
    void cleanup()
    {
        Application::clearErrorHandlersForTests();
        core::setUnhandledErrorSink({});
        core::locator().reset();
    }

    void anExceptionInAnEventIsReportedAndTheAppGoesOn()
    {
        QVERIFY(Application::errorHandlersInstalled());
        Thrower thrower;
        thrower.setObjectName(QStringLiteral("agenda-poll"));
        LogCapture log;

        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // A posted event waits for the event loop, so the test spins until it has been delivered
        // and its report written.
        QVERIFY(spinUntil([&] { return thrower.userEvents == 1 && !log.lines().isEmpty(); }));
        QCOMPARE(log.lines(),
                 QStringList{"Unhandled error: socket closed\nwhile delivering User to QWidget \"agenda-poll\""});

        // Later events still arrive.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QVERIFY(spinUntil([&] { return thrower.userEvents == 2; }));
        // Still one line: the second event was handled without adding a report.
        QCOMPARE(log.lines().size(), 1);
    }

    void aLayoutFailureIsAFrameworkError()
    {
        Thrower thrower;
        LogCapture log;
        // May live on the stack because sendEvent does not take ownership, whereas postEvent above
        // needs an event made with new.
        QResizeEvent resize(QSize(10, 10), QSize(5, 5));
        QCoreApplication::sendEvent(&thrower, &resize);
        QVERIFY(spinUntil([&] { return !log.lines().isEmpty(); }));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().constFirst().startsWith(QStringLiteral("Exception caught by the widgets library while delivering Resize")));
        QVERIFY(log.lines().constFirst().endsWith(QStringLiteral(": layout overflow")));
    }
};

// Written out because QTEST_MAIN would create a plain Qt application object. The result of qExec
// becomes the exit code, so failures reach the test runner.
int main(int argc, char **argv)
{
    // The product's application object, so its event delivery is what runs.
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_application.moc"
