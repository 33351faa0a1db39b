#include "ui/common/creditos_format.h"

#include <QTest>

class TestCreditosFormat : public QObject
{
    Q_OBJECT

private slots:
    void creditos_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("one decimal") << 12.5 << "12,5";
        QTest::newRow("rounded up") << 12.46 << "12,5";
        QTest::newRow("rounds to whole") << 12.96 << "13";
        QTest::newRow("thousands") << 1234.5 << "1.234,5";
        QTest::newRow("millions") << 1234567.0 << "1.234.567";
        QTest::newRow("exactly a thousand") << 1000.0 << "1.000";
        QTest::newRow("below a thousand") << 999.9 << "999,9";
        QTest::newRow("negative") << -1500.25 << "-1.500,3";
        QTest::newRow("tiny negative reads zero") << -0.04 << "0";
    }
    void creditos()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CreditosFormat::creditos(value), text);
    }

    void porcentajeConsumido_data()
    {
        QTest::addColumn<double>("consumed");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("no pack") << 3.0 << 0.0 << 0;
        QTest::newRow("negative total") << 3.0 << -10.0 << 0;
        QTest::newRow("seven of ten") << 7.0 << 10.0 << 70;
        QTest::newRow("rounded") << 1.0 << 3.0 << 33;
        QTest::newRow("half up") << 1.0 << 8.0 << 13;
        QTest::newRow("over the pack") << 15.0 << 10.0 << 100;
        QTest::newRow("negative consumed") << -2.0 << 10.0 << 0;
    }
    void porcentajeConsumido()
    {
        QFETCH(double, consumed);
        QFETCH(double, total);
        QFETCH(int, percent);
        QCOMPARE(CreditosFormat::porcentajeConsumido(consumed, total), percent);
    }
};

QTEST_GUILESS_MAIN(TestCreditosFormat)
#include "test_creditos_format.moc"
