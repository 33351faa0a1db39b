/*
 * Checks reading and writing prices in the Spanish style, where a dot groups thousands and a comma
 * starts the decimals. Two readers are covered: one drops every dot as grouping, the other takes a
 * dot for a decimal point where it cannot be grouping. Both answer with an empty optional when the
 * text is not a price. The writer is checked alone and then fed back into the first reader.
 */
#include "utils/precio_texto.h"

#include <QTest>

#include <optional>

// Lets QTest carry the optional in a data column and QFETCH read it back. The macro has to stand
// at namespace scope, outside the class.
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
        // The dot is dropped wherever it stands, so "12.5" becomes "125". The second reader exists
        // for texts like this one.
        QTest::newRow("a dot is never a decimal point") << "12.5" << std::optional<double>(125);
        QTest::newRow("blanks anywhere") << " 2 500 " << std::optional<double>(2500);
        QTest::newRow("zero") << "0" << std::optional<double>(0);
        QTest::newRow("two commas") << "1,2,3" << nada;
        QTest::newRow("letters") << "dos mil" << nada;
        QTest::newRow("digits and letters") << "2500a" << nada;
        QTest::newRow("empty") << "" << nada;
        // Dots and blanks are dropped before reading, which leaves no digit at all.
        QTest::newRow("only dots and blanks") << " . . " << nada;
        QTest::newRow("not a finite number") << "inf" << nada;
    }

    void parsea()
    {
        QFETCH(QString, texto);
        QFETCH(std::optional<double>, valor);
        const auto leido = utils::parsearPrecio(texto);
        // QCOMPARE leaves the test when it fails, so past this line both optionals are filled or
        // both are empty, and the dereference below is covered.
        QCOMPARE(leido.has_value(), valor.has_value());
        if (valor)
            QCOMPARE(*leido, *valor);
    }

    void parsea_punto_decimal_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<std::optional<double>>("valor");
        const std::optional<double> nada;
        const auto es = [](double v) { return std::optional<double>(v); };
        QTest::newRow("dot before one digit") << "1.5" << es(1.5);
        QTest::newRow("dot before two digits") << "1.50" << es(1.5);
        QTest::newRow("comma") << "1,5" << es(1.5);
        // One to three digits, then groups of exactly three: the dot is grouping. "1.50" above has
        // two digits after it, so there it is a decimal point.
        QTest::newRow("thousands") << "1.500" << es(1500);
        QTest::newRow("two thousands groups") << "1.234.567" << es(1234567);
        QTest::newRow("thousands and comma decimals") << "12.345,5" << es(12345.5);
        // A comma always starts the decimals, even before three digits: 1.5, not 1500.
        QTest::newRow("a comma before three digits") << "1,500" << es(1.5);
        // Grouping would have split "1234" as well, so the dot can only be a decimal point.
        QTest::newRow("a first group of four is no grouping") << "1234.5" << es(1234.5);
        QTest::newRow("dot before four digits") << "1.5000" << es(1.5);
        QTest::newRow("a leading zero is no grouping") << "0.500" << es(0.5);
        QTest::newRow("plain digits") << "2500" << es(2500);
        QTest::newRow("trimmed") << "  3200 " << es(3200);
        QTest::newRow("no whole part") << ",5" << es(0.5);
        QTest::newRow("no decimals after the comma") << "5," << es(5);
        QTest::newRow("zero") << "0" << es(0);
        QTest::newRow("two dots that do not group") << "1.2.3" << nada;
        QTest::newRow("a bad last group") << "1.234.5" << nada;
        QTest::newRow("a dot after the comma") << "1,5.0" << nada;
        QTest::newRow("two commas") << "1,2,3" << nada;
        // Once a comma is present the dots before it must group correctly, and "23" is not a group
        // of three.
        QTest::newRow("grouping before the comma broken") << "1.23,5" << nada;
        // Blanks are trimmed at the ends only, while the first reader accepts the same text as
        // 2500.
        QTest::newRow("blank inside") << "2 500" << nada;
        QTest::newRow("negative") << "-5" << nada;
        QTest::newRow("letters") << "12a" << nada;
        QTest::newRow("a lone dot") << "." << nada;
        QTest::newRow("a lone comma") << "," << nada;
        QTest::newRow("empty") << "" << nada;
    }

    void parsea_punto_decimal()
    {
        QFETCH(QString, texto);
        QFETCH(std::optional<double>, valor);
        const auto leido = utils::parsearPrecioPuntoDecimal(texto);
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
        // Rounding comes before the split into whole part and cents: 99.999 becomes 100.00, and
        // cents of zero are not written.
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

    // Goes through the text and back, for instance 2000.25 to "2.000,25" to 2000.25. The first
    // reader fits because the writer uses dots for grouping only.
    void roundTrip()
    {
        for (const double valor : {2500.0, 1234.5, 2000.25, 12500.0, 0.5})
            QCOMPARE(*utils::parsearPrecio(utils::formatearPrecio(valor)), valor);
    }
};

// Runs the tests without an application object; these functions on plain text need none.
QTEST_APPLESS_MAIN(TestPrecioTexto)
#include "test_precio_texto.moc"
