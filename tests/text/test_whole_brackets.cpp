/*
 * Checks that spaces inside round brackets become no-break spaces, so a line cannot wrap there,
 * while spaces outside stay ordinary.
 */
#include "text/whole_brackets.h"

#include <QTest>

class TestWholeBrackets : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheSpacesInsideBracketsHold_data()
    {
        // U+00A0 looks like a plain space in a failure message, so it is named and joined in by
        // hand.
        const QString nb(QChar(0x00A0));
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a zone") << QStringLiteral("Lun 16 mar · 10:00 a 11:00 (Hora del terapeuta · UTC−3)")
                                << QStringLiteral("Lun 16 mar · 10:00 a 11:00 (Hora") + nb + QStringLiteral("del") + nb
                                       + QStringLiteral("terapeuta") + nb + QStringLiteral("·") + nb + QStringLiteral("UTC−3)");
        QTest::newRow("no bracket") << QStringLiteral("Tu hora local") << QStringLiteral("Tu hora local");
        QTest::newRow("two lines, two brackets")
            << QStringLiteral("a (b c)\nd (e f)") << QStringLiteral("a (b") + nb + QStringLiteral("c)\nd (e") + nb + QStringLiteral("f)");
        // A closing bracket with no opening one changes nothing, and the later "(" still counts.
        // Left unclosed, it holds its spaces to the end of the text.
        QTest::newRow("a stray closing one") << QStringLiteral("a) b (c d") << QStringLiteral("a) b (c") + nb + QStringLiteral("d");
    }
    void onlyTheSpacesInsideBracketsHold()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(ui::keepBracketsWhole(text), kept);
    }
};

QTEST_MAIN(TestWholeBrackets)
#include "test_whole_brackets.moc"
