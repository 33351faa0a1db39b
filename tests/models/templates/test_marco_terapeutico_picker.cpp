/*
 * Checks how the picker state turns a summary of frameworks and an optional current choice into
 * rows, a marked row, a button text and a result. The shared summary holds one own framework and
 * two standard ones, which puts the profile row at 0, the own one at 1 and the standards at 2 and
 * 3. The row numbers in the tests depend on that order. The label tests at the end call a free
 * function that needs no picker state and also has to cope with an empty summary.
 */
#include "models/templates/marco_terapeutico_picker_state.h"

#include "support/record_json.h"

#include <QTest>

using namespace models;
using testing_support::jsonOf;

namespace {

MarcosTerapeuticosResumenDto resumen()
{
    // In this raw string the \n pairs reach the JSON parser as escapes, so the instructions hold
    // two line breaks and double spaces. The subtitle test relies on them to see each run of
    // whitespace become one space.
    return MarcosTerapeuticosResumenDto::fromJson(jsonOf(R"({
      "propios": [{"id": "m1", "nombre": "TCC para ansiedad", "instrucciones": "Registrá gatillos.\n\n  Y  evitación."}],
      "estandar": [{"enfoqueTerapeutico": 0, "nombre": "Integrativo", "resumen": "Combina enfoques."},
                   {"enfoqueTerapeutico": 4, "nombre": "Sistémico", "resumen": "Roles."}]})"));
}

} // namespace

class TestMarcoTerapeuticoPicker : public QObject
{
    Q_OBJECT

private slots:
    void optionsAndSubtitles()
    {
        const MarcoTerapeuticoPickerState state({resumen(), std::nullopt, std::nullopt});
        QCOMPARE(state.opciones().size(), 4);
        QCOMPARE(state.opciones()[0].titulo, QString("Usar el de mi perfil"));
        QCOMPARE(state.opciones()[1].subtitulo, QString("Registrá gatillos. Y evitación."));
        QCOMPARE(state.opciones()[3].subtitulo, QString("Roles."));
        QVERIFY(state.marcada(0));
        // Row 0 confirms as a default result, with neither an id nor an index set.
        QCOMPARE(state.confirmar(), MarcoTerapeuticoPickerResult());
    }

    void theCurrentChoice_data()
    {
        QTest::addColumn<std::optional<int>>("enfoque");
        QTest::addColumn<std::optional<QString>>("marcoId");
        QTest::addColumn<int>("marked"); // -1: no row
        QTest::addColumn<QString>("boton");
        // An id and an index together mark the own row 1, not row 3 where index 4 sits. The
        // optionals are spelled out because QTest checks each streamed value's type against its
        // column.
        QTest::newRow("own wins over index") << std::optional<int>(4) << std::optional<QString>("m1") << 1
                                             << "Usar TCC para ansiedad";
        // With no marked row the button still has a text: "Usar " followed by the title of row 0.
        QTest::newRow("own id not in summary") << std::optional<int>() << std::optional<QString>("x") << -1
                                               << "Usar Usar el de mi perfil";
        QTest::newRow("index 4") << std::optional<int>(4) << std::optional<QString>() << 3 << "Usar Sistémico";
        QTest::newRow("index without standard") << std::optional<int>(2) << std::optional<QString>() << -1
                                                << "Usar Usar el de mi perfil";
    }

    void theCurrentChoice()
    {
        QFETCH(std::optional<int>, enfoque);
        QFETCH(std::optional<QString>, marcoId);
        QFETCH(int, marked);
        QFETCH(QString, boton);
        const MarcoTerapeuticoPickerState state({resumen(), enfoque, marcoId});
        for (int i = 0; i < state.opciones().size(); ++i)
            QCOMPARE(state.marcada(i), i == marked);
        QCOMPARE(state.etiquetaBoton(), boton);
        const MarcoTerapeuticoPickerResult result = state.confirmar();
        // A choice that matches no row is not carried through: confirming gives the same default
        // result as the profile row.
        if (marked < 0)
            QCOMPARE(result, MarcoTerapeuticoPickerResult());
    }

    void tappingARowChangesTheResult()
    {
        // Each tap must replace both fields, so the id and the index are never set together in
        // these results.
        MarcoTerapeuticoPickerState state({resumen(), 4, std::nullopt});
        state.elegir(1);
        QCOMPARE(state.confirmar().marcoTerapeuticoId, std::optional<QString>("m1"));
        QCOMPARE(state.confirmar().enfoqueTerapeutico, std::nullopt);
        state.elegir(2);
        // Index 0 is a real approach here and must stay distinct from an unset index.
        QCOMPARE(state.confirmar().enfoqueTerapeutico, std::optional<int>(0));
        QCOMPARE(state.confirmar().marcoTerapeuticoId, std::nullopt);
        state.elegir(0);
        QCOMPARE(state.confirmar(), MarcoTerapeuticoPickerResult());
    }

    void labels_data()
    {
        QTest::addColumn<std::optional<int>>("enfoque");
        QTest::addColumn<std::optional<QString>>("marcoId");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("label");
        // Without a summary the name for index 2 comes from built-in text, while index 9 has none
        // and gets the profile label.
        QTest::newRow("index 2, empty summary") << std::optional<int>(2) << std::optional<QString>() << true
                                               << "Psicodinámico";
        QTest::newRow("index 9") << std::optional<int>(9) << std::optional<QString>() << true << "Usar el de mi perfil";
        // An id the summary lacks gets a generic own-framework label, not the profile label used
        // when nothing is chosen.
        QTest::newRow("unknown own id") << std::optional<int>() << std::optional<QString>("x") << false << "Marco propio";
        QTest::newRow("own id and index") << std::optional<int>(4) << std::optional<QString>("m1") << false
                                          << "TCC para ansiedad";
        QTest::newRow("neither") << std::optional<int>() << std::optional<QString>() << false << "Usar el de mi perfil";
        QTest::newRow("standard name") << std::optional<int>(4) << std::optional<QString>() << false << "Sistémico";
    }

    void labels()
    {
        QFETCH(std::optional<int>, enfoque);
        QFETCH(std::optional<QString>, marcoId);
        QFETCH(bool, empty);
        QFETCH(QString, label);
        QCOMPARE(etiquetaMarco(enfoque, marcoId, empty ? MarcosTerapeuticosResumenDto() : resumen()), label);
    }
};

// The generated main() runs without a GUI application. The .moc include has to stay in this source
// because the Q_OBJECT class is defined here and not in a header.
QTEST_GUILESS_MAIN(TestMarcoTerapeuticoPicker)
#include "test_marco_terapeutico_picker.moc"
