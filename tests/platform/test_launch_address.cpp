/*
 * Checks which start-up arguments yield a launch address and whether the booking flow then finds
 * an intake target in it. A table of argument lists feeds one data-driven test, which hands the
 * parsed address straight to the booking service, so parser and service are held to the same
 * answer. A second test moves the process to another folder and expects the current launch address
 * to stay empty.
 */
#include "platform/launch_address.h"
#include "services/patient_side/booking_flow_service.h"

#include <QDir>
#include <QTest>

using platform::LaunchAddress;

class TestLaunchAddress : public QObject
{
    Q_OBJECT

private slots:
    void onlyAnExplicitArgumentOrAHalvoraAddressCounts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("carriesTarget");
        const QString program = QStringLiteral("C:/Program Files/Halvora/halvora.exe");
        QTest::newRow("no arguments") << QStringList{program} << "" << false;
        // Not even a program name: the parser has to cope with a list that has no first entry.
        QTest::newRow("nothing at all") << QStringList{} << "" << false;
        QTest::newRow("option with =") << QStringList{program, "--launch-url=https://app.halvora.com/?formId=F1"}
                                       << "https://app.halvora.com/?formId=F1" << true;
        QTest::newRow("option and value") << QStringList{program, "--launch-url", "https://app.halvora.com/lucia"}
                                          << "https://app.halvora.com/lucia" << true;
        QTest::newRow("option without value") << QStringList{program, "--launch-url"} << "" << false;
        QTest::newRow("halvora query") << QStringList{program, "halvora:?formId=F1"} << "halvora:?formId=F1" << true;
        // The part after the two slashes is expected back as a path, not as a host; the next row
        // also expects the scheme in lower case.
        QTest::newRow("halvora intake") << QStringList{program, "halvora://intake/F1"} << "halvora:/intake/F1" << true;
        QTest::newRow("halvora therapist") << QStringList{program, "HALVORA://lucia-fernandez"}
                                           << "halvora:/lucia-fernandez" << true;
        QTest::newRow("other arguments") << QStringList{program, "--minimized", "C:/Users/ana"} << "" << false;
        // A program installed one folder down must not read as a therapist.
        QTest::newRow("program path only") << QStringList{"/opt"} << "" << false;
    }

    void onlyAnExplicitArgumentOrAHalvoraAddressCounts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, address);
        QFETCH(bool, carriesTarget);
        const QUrl launch = LaunchAddress::fromArguments(arguments);
        // An empty address prints as an empty string, so the rows without a target need no case of
        // their own.
        QCOMPARE(launch.toString(), address);
        QCOMPARE(BookingFlowService::uriCarriesIntakeTarget(launch), carriesTarget);
    }

    void theWorkingFolderIsNeverRead()
    {
        // Started from a folder that, as a file address, may read like a
        // therapist's page ("file:///tmp/" -> "tmp").
        const QString before = QDir::currentPath();
        // The working folder belongs to the whole process, so it is put back after the checks.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        QVERIFY(LaunchAddress::current().isEmpty());
        QVERIFY(!BookingFlowService::uriCarriesIntakeTarget(LaunchAddress::current()));
        QDir::setCurrent(before);
    }
};

QTEST_GUILESS_MAIN(TestLaunchAddress)
#include "test_launch_address.moc"
