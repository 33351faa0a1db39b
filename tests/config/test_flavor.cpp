/*
 * Checks the application flavour that F holds as static state. It must be set before appFlavor,
 * name or title is read, and it can be set only once; breaking either rule throws
 * FlavorStateError. Since the state is shared by the whole process, init and cleanup both reset it
 * around a test.
 */
#include "config/flavor.h"

#include <QTest>

class TestFlavor : public QObject
{
    Q_OBJECT

private slots:
    void init() { F::resetForTests(); }
    void cleanup() { F::resetForTests(); }

    void textFormNamesTheEnumeration()
    {
        QCOMPARE(flavorText(Flavor::prod), QStringLiteral("Flavor.prod"));
        QCOMPARE(flavorText(Flavor::qa), QStringLiteral("Flavor.qa"));
    }

    void readingBeforeSettingNamesTheField()
    {
        QVERIFY(!F::isSet());
        try {
            // The try block is used to look at the message; QFAIL is reached only if nothing was
            // thrown. The macro checks below test just the exception type.
            F::appFlavor();
            QFAIL("reading an unset flavour must fail");
        } catch (const FlavorStateError &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("appFlavor")));
        }
        QVERIFY_THROWS_EXCEPTION(FlavorStateError, F::title());
        QVERIFY_THROWS_EXCEPTION(FlavorStateError, F::name());
    }

    void settingTwiceFailsAndKeepsTheFirstValue()
    {
        F::setAppFlavor(Flavor::prod);
        try {
            F::setAppFlavor(Flavor::qa);
            QFAIL("setting the flavour twice must fail");
        } catch (const FlavorStateError &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("appFlavor")));
        }
        // The refused call must not have written its value before throwing.
        QCOMPARE(F::appFlavor(), Flavor::prod);
    }

    void nameAndTitleFollowTheFlavour_data()
    {
        QTest::addColumn<Flavor>("flavor");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("prod") << Flavor::prod << "prod" << "Halvora";
        QTest::newRow("qa") << Flavor::qa << "qa" << "Halvora TESTING";
    }

    void nameAndTitleFollowTheFlavour()
    {
        QFETCH(Flavor, flavor);
        QFETCH(QString, name);
        QFETCH(QString, title);
        // Setting again for the second row works only because init and cleanup run around each
        // data row.
        F::setAppFlavor(flavor);
        QCOMPARE(F::name(), name);
        QCOMPARE(F::title(), title);
    }
};

QTEST_GUILESS_MAIN(TestFlavor)
#include "test_flavor.moc"
