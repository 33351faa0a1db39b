/*
 * Checks what the crash reporting service writes to the log on the desktop, by capturing the lines
 * while each task runs to its end. Errors come out as text, whereas initialising and setting a
 * user leave the log empty.
 */
#include "services/shell/crash_reporting_service.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QTest>

using testing_support::LogCapture;
using testing_support::runSync;

class TestCrashReportingService : public QObject
{
    Q_OBJECT

private slots:
    void recordErrorPrintsTheErrorAndItsStack_data()
    {
        QTest::addColumn<bool>("fatal");
        QTest::newRow("fatal") << true;
        QTest::newRow("not fatal") << false;
    }

    void recordErrorPrintsTheErrorAndItsStack()
    {
        QFETCH(bool, fatal);
        CrashReportingService service;
        LogCapture log;
        runSync(service.recordError(QStringLiteral("Bad state: no session"), QStringLiteral("in AuthService.refresh"), fatal));
        // Both rows expect the same single entry, so the fatal flag must not alter the text. Error
        // and stack are joined by a line break within one entry, not logged as two.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("Unhandled error: Bad state: no session\nin AuthService.refresh")});
    }

    void frameworkErrorsAreShownOnTheConsole()
    {
        CrashReportingService service;
        LogCapture log;
        runSync(service.recordFrameworkError(QStringLiteral("Exception caught by the widgets library: x")));
        QCOMPARE(log.lines(), QStringList{QStringLiteral("Exception caught by the widgets library: x")});
    }

    void initialisingAndSettingTheUserDoNothingOnTheDesktop()
    {
        CrashReportingService service;
        LogCapture log;
        runSync(service.initialize());
        runSync(service.setUser(QStringLiteral("user-1")));
        // A null user id, as when nobody is signed in, must be just as silent.
        runSync(service.setUser(QString()));
        QVERIFY(log.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCrashReportingService)
#include "test_crash_reporting_service.moc"
