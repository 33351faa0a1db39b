#include "utils/precio_texto.h"

#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<double>)

class TestPrecioTexto : public QObject
{
    Q_OBJECT

private slots:
    void parsea_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<std::optional<double>>("valor");
        const std::optional<double> nada;
        QTest::newRow("thousands") << "1.500" << std::optional<double>(1500);
        QTest::newRow("thousands and decimals") << "1.234,5" << std::optional<double>(1234.5);
        QTest::newRow("two groups") << "12.500" << std::optional<double>(12500);
        QTest::newRow("decimals with comma") << "1.234,50" << std::optional<double>(1234.5);
        QTest::newRow("a dot is never a decimal point") << "12.5" << std::optional<double>(125);
        QTest::newRow("blanks anywhere") << " 2 500 " << std::optional<double>(2500);
        QTest::newRow("zero") << "0" << std::optional<double>(0);
        QTest::newRow("two commas") << "1,2,3" << nada;
        QTest::newRow("letters") << "dos mil" << nada;
        QTest::newRow("digits and letters") << "2500a" << nada;
        QTest::newRow("empty") << "" << nada;
        QTest::newRow("only dots and blanks") << " . . " << nada;
        QTest::newRow("not a finite number") << "inf" << nada;
    }

    void parsea()
    {
        QFETCH(QString, texto);
        QFETCH(std::optional<double>, valor);
        const auto leido = utils::parsearPrecio(texto);
        QCOMPARE(leido.has_value(), valor.has_value());
        if (valor)
            QCOMPARE(*leido, *valor);
    }

    void formatea_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("thousands") << 2500.0 << "2.500";
        QTest::newRow("round thousands") << 2000.0 << "2.000";
        QTest::newRow("one decimal") << 1234.5 << "1.234,5";
        QTest::newRow("two decimals") << 2000.25 << "2.000,25";
        QTest::newRow("a leading zero in the cents") << 10.05 << "10,05";
        QTest::newRow("rounded to cents") << 99.999 << "100";
        QTest::newRow("millions") << 1234567.0 << "1.234.567";
        QTest::newRow("below a thousand") << 950.0 << "950";
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("negative") << -5.0 << "";
    }

    void formatea()
    {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(utils::formatearPrecio(valor), texto);
    }

    void roundTrip()
    {
        for (const double valor : {2500.0, 1234.5, 2000.25, 12500.0, 0.5})
            QCOMPARE(*utils::parsearPrecio(utils::formatearPrecio(valor)), valor);
    }
};

QTEST_APPLESS_MAIN(TestPrecioTexto)
#include "test_precio_texto.moc"
