/*
 * Checks the state behind the note template picker: a request goes in, and rows, marks, framework
 * chips and a confirmed result come out. Most tests share one summary whose rows come out as DAP,
 * A, B, SOAP, so row numbers such as 3 for SOAP follow from that order. The mode in the request
 * decides which marks and sections appear and which fields survive into the result. A state is
 * built from the request as it is at that moment, so tests that change the request build a new
 * state afterwards.
 */
#include "models/templates/plantilla_nota_picker_state.h"

#include "support/record_json.h"

#include <QTest>

using namespace models;
using testing_support::jsonOf;

namespace {

PlantillasNotaResumenDto resumen(const QByteArray &json)
{
    return PlantillasNotaResumenDto::fromJson(jsonOf(json));
}

// Standards DAP and SOAP, own templates A (two sections) and B (blank sections).
const QByteArray kResumen = R"({
  "estandar": [{"estiloNota": 1, "nombre": "DAP", "secciones": [
                  {"codigo": "D", "titulo": "Datos"}, {"codigo": "X", "titulo": "  "}, {"codigo": "P", "titulo": " Plan "}]},
               {"estiloNota": 0, "nombre": "SOAP"}],
  "propias": [{"id": "a", "nombre": "A", "secciones": [{"nombre": " Motivo "}, {"nombre": "Plan"}]},
              {"id": "b", "nombre": "B", "cuandoUsarla": "  Para duelos ", "secciones": [{"nombre": " "}]}]})";

// Reduces the rows to their names, so that one comparison covers both the row order and the row
// count.
QStringList nombres(const PlantillaNotaPickerState &state)
{
    QStringList out;
    for (const auto &o : state.opciones())
        out << o.nombre;
    return out;
}

// The standards leave out Integrativo on purpose: the chip test expects it as the first chip all
// the same.
MarcosTerapeuticosResumenDto marcos()
{
    return MarcosTerapeuticosResumenDto::fromJson(jsonOf(R"({
      "estandar": [{"enfoqueTerapeutico": 1, "nombre": "Cognitivo-conductual"}, {"enfoqueTerapeutico": 4, "nombre": "Sistémico"}],
      "propios": [{"id": "m1", "nombre": "TCC para ansiedad"}]})"));
}

} // namespace

class TestPlantillaNotaPicker : public QObject
{
    Q_OBJECT

private slots:
    void optionsPutTheFirstStandardThenOwnThenTheRest()
    {
        PlantillaNotaPickerRequest request;
        request.plantillas = resumen(kResumen);
        const PlantillaNotaPickerState state(request);
        // The first standard in the summary leads, own templates follow in their order, and the
        // remaining standards close the list.
        QCOMPARE(nombres(state), (QStringList{"DAP", "A", "B", "SOAP"}));
        // The section with the blank title is dropped and " Plan " is trimmed, so three sections
        // give two names.
        QCOMPARE(state.opciones()[0].detalle, QString("Datos · Plan"));
        QCOMPARE(state.opciones()[0].key, QString("note-style-dap"));
        // A has no cuandoUsarla, so its detail is built from the section names. B has one, and its
        // trimmed text is used instead.
        QCOMPARE(state.opciones()[1].detalle, QString("Motivo · Plan"));
        QCOMPARE(state.opciones()[2].detalle, QString("Para duelos"));
        // SOAP has no sections in the summary, so its detail comes from the built-in section text.
        QCOMPARE(state.opciones()[3].detalle, QString("Subjetivo · Objetivo · Análisis · Plan"));
        QCOMPARE(state.opciones()[3].key, QString("note-style-soap"));
        QCOMPARE(state.opciones()[1].secciones, 2);
    }

    void withoutStandardsTheFourBuiltInOnesAreOffered()
    {
        PlantillaNotaPickerRequest request;
        request.plantillas = resumen(R"({"propias": [{"id": "a", "nombre": "A"}]})");
        const PlantillaNotaPickerState state(request);
        // With no standards in the summary the built-in four take their place under the same
        // ordering rule: SOAP first, then own template A, then the other three.
        QCOMPARE(nombres(state), (QStringList{"SOAP", "A", "DAP", "BIRP", "GIRP"}));
        // Neither a usage text nor sections leaves the detail empty; nothing is substituted for an
        // own template.
        QCOMPARE(state.opciones()[1].detalle, QString());
        QCOMPARE(state.opciones()[2].detalle, QString("Datos · Análisis · Plan"));
        QCOMPARE(state.opciones()[3].detalle, QString("Conducta · Intervención · Respuesta · Plan"));
        QCOMPARE(state.opciones()[4].detalle, QString("Objetivos · Intervención · Respuesta · Plan"));
        QCOMPARE(state.opciones()[4].estilo, std::optional<int>(3));
        // A default request, with no summary contents at all, still has a first row to select.
        QCOMPARE(PlantillaNotaPickerState(PlantillaNotaPickerRequest()).seleccionada(), 0);
    }

    void thePatientsTemplateAndItsMark_data()
    {
        QTest::addColumn<std::optional<QString>>("plantillaIdPaciente");
        QTest::addColumn<int>("estiloPaciente");
        QTest::addColumn<QString>("nombre");
        // One expected mark per row, in the order DAP, A, B, SOAP.
        QTest::addColumn<QStringList>("marcas");
        // Style 0 is SOAP, so the mark lands on row 3, and only the first word of the name is
        // used.
        QTest::newRow("style of the patient") << std::optional<QString>() << 0 << "Lucía Fernández"
                                             << QStringList{"", "", "", "De Lucía"};
        // An empty id must not be looked up as an own template. Style 1 then decides, which is DAP
        // in row 0.
        QTest::newRow("empty id counts as absent") << std::optional<QString>("") << 1 << "Lucía"
                                                   << QStringList{"De Lucía", "", "", ""};
        // A usable id beats the style: B in row 2 is marked although style 1 would point to DAP.
        // Spaces around the name do not reach the mark.
        QTest::newRow("own template") << std::optional<QString>("b") << 1 << "  Lucía  Fernández "
                                      << QStringList{"", "", "De Lucía", ""};
        // The mark needs a first name, so a blank one removes it even though template B matches.
        QTest::newRow("no name, no mark") << std::optional<QString>("b") << 1 << "  " << QStringList{"", "", "", ""};
    }

    void thePatientsTemplateAndItsMark()
    {
        QFETCH(std::optional<QString>, plantillaIdPaciente);
        QFETCH(int, estiloPaciente);
        QFETCH(QString, nombre);
        QFETCH(QStringList, marcas);
        PlantillaNotaPickerRequest request;
        request.plantillas = resumen(kResumen);
        request.plantillaIdPaciente = plantillaIdPaciente;
        request.estiloPaciente = estiloPaciente;
        request.nombrePaciente = nombre;
        request.modo = PlantillaNotaPickerModo::generar;
        const PlantillaNotaPickerState state(request);
        QStringList got;
        for (int i = 0; i < state.opciones().size(); ++i)
            got << state.marcaDe(i);
        QCOMPARE(got, marcas);
    }

    void aMissingCurrentTemplateFallsBackToTheFirstOption()
    {
        PlantillaNotaPickerRequest request;
        request.plantillas = resumen(kResumen);
        // No template has this id. The selection goes to row 0 and not to the row of style 0,
        // which would be SOAP in row 3; the confirmed style is therefore 1, DAP.
        request.plantillaIdActual = "borrada";
        request.estiloActual = 0;
        const PlantillaNotaPickerState state(request);
        QCOMPARE(state.seleccionada(), 0);
        const PlantillaNotaPickerResult result = state.confirmar();
        QCOMPARE(result.estiloNota, std::optional<int>(1));
        QCOMPARE(result.plantillaNotaId, std::nullopt);

        // Changing the request affects only states built from it later, so a second state is
        // created for the id that does exist.
        request.plantillaIdActual = "b";
        PlantillaNotaPickerState own(request);
        QCOMPARE(own.seleccionada(), 2);
        // Picking a standard row after an own one must clear the id, leaving style 0 alone in the
        // result.
        own.elegir(3);
        QCOMPARE(own.confirmar().estiloNota, std::optional<int>(0));
        QCOMPARE(own.confirmar().plantillaNotaId, std::nullopt);
    }

    void theResultPerMode_data()
    {
        // The first three columns are input; the last two are the expected result flag and whether
        // the scope question is shown.
        QTest::addColumn<PlantillaNotaPickerModo>("modo");
        QTest::addColumn<bool>("mostrarAlcance");
        QTest::addColumn<bool>("siempreInicial");
        QTest::addColumn<bool>("siempre");
        QTest::addColumn<bool>("muestraAlcance");
        QTest::newRow("profile, asked, initially yes") << PlantillaNotaPickerModo::perfil << true << true << true << true;
        // When the question is not shown in this mode the answer is yes, even though the initial
        // value is no. The initial value counts in the row below, where the question is shown.
        QTest::newRow("generate, not asked") << PlantillaNotaPickerModo::generar << false << false << true << false;
        QTest::newRow("generate, asked, initially no") << PlantillaNotaPickerModo::generar << true << false << false << true;
        // Regenerating overrides both inputs: the question stays hidden and the result is no,
        // although the request asks for it with an initial yes.
        QTest::newRow("regenerate never applies for ever")
            << PlantillaNotaPickerModo::regenerar << true << true << false << false;
    }

    void theResultPerMode()
    {
        QFETCH(PlantillaNotaPickerModo, modo);
        QFETCH(bool, mostrarAlcance);
        QFETCH(bool, siempreInicial);
        QFETCH(bool, siempre);
        QFETCH(bool, muestraAlcance);
        PlantillaNotaPickerRequest request;
        request.plantillas = resumen(kResumen);
        request.modo = modo;
        request.mostrarAlcance = mostrarAlcance;
        request.siempreInicial = siempreInicial;
        // The request has no framework summary, yet this approach must come back unchanged in the
        // result.
        request.enfoqueActual = 4;
        PlantillaNotaPickerState state(request);
        // Instructions made only of spaces count as none, so the result holds no value and not an
        // empty string.
        state.setIndicaciones("   ");
        state.setProfundo(true);
        QCOMPARE(state.muestraAlcance(), muestraAlcance);
        const PlantillaNotaPickerResult result = state.confirmar();
        QCOMPARE(result.siempre, siempre);
        QCOMPARE(result.indicaciones, std::nullopt);
        // The flag was set to true in each mode, but it reaches the result only when regenerating.
        QCOMPARE(result.profundo, modo == PlantillaNotaPickerModo::regenerar);
        QCOMPARE(result.enfoqueTerapeutico, std::optional<int>(4));
        QVERIFY(!result.gestionarPlantillas && !result.gestionarMarcos);
        // Real text is trimmed, and like the flag above it is passed on only when regenerating; in
        // the other modes it is dropped.
        state.setIndicaciones("  Más breve  ");
        QCOMPARE(state.confirmar().indicaciones,
                 modo == PlantillaNotaPickerModo::regenerar ? std::optional<QString>("Más breve") : std::nullopt);
    }

    void frameworkChipsSelectionAndMarks()
    {
        PlantillaNotaPickerRequest request;
        request.plantillas = resumen(kResumen);
        request.marcos = marcos();
        request.modo = PlantillaNotaPickerModo::generar;
        request.nombrePaciente = "Martín Suárez";
        request.enfoquePaciente = 4;
        request.enfoqueActual = 9; // no chip: nothing selected, returned unchanged
        PlantillaNotaPickerState state(request);
        QVERIFY(state.muestraMarcos());
        QStringList chips;
        for (const auto &c : state.marcos())
            chips << c.nombre;
        // Integrativo is put first although the summary lacks it; the summary's standards and then
        // the own framework follow. Chip positions are therefore not approach indexes: chip 2 is
        // approach 4.
        QCOMPARE(chips, (QStringList{"Integrativo", "Cognitivo-conductual", "Sistémico", "TCC para ansiedad"}));
        for (int i = 0; i < chips.size(); ++i)
            QVERIFY(!state.marcoSeleccionado(i));
        QCOMPARE(state.confirmar().enfoqueTerapeutico, std::optional<int>(9));
        // Approach 4 is the patient's, so chip 2 carries the first name while the other standard
        // chip stays bare.
        QCOMPARE(state.sufijoMarco(2), QString("de Martín"));
        QCOMPARE(state.sufijoMarco(1), QString());

        // Chip 0 gives approach 0, which must be a set value and not be taken for "none".
        state.elegirMarco(0);
        QVERIFY(state.marcoSeleccionado(0));
        QCOMPARE(state.confirmar().enfoqueTerapeutico, std::optional<int>(0));
        QCOMPARE(state.confirmar().marcoTerapeuticoId, std::nullopt);
        state.elegirMarco(3);
        // Selecting an own framework replaces the approach, so one chip is selected at a time and
        // the result holds the id only.
        QVERIFY(state.marcoSeleccionado(3) && !state.marcoSeleccionado(0));
        QCOMPARE(state.confirmar().marcoTerapeuticoId, std::optional<QString>("m1"));
        QCOMPARE(state.confirmar().enfoqueTerapeutico, std::nullopt);

        request.modo = PlantillaNotaPickerModo::regenerar;
        // The request still has approach 9, but the id wins and chip 3 is selected.
        request.marcoIdActual = "m1";
        const PlantillaNotaPickerState regenerar(request);
        // When regenerating, the suffix points to the note's current framework. The patient's chip
        // loses its suffix even though the patient's approach is still set.
        QCOMPARE(regenerar.sufijoMarco(3), QString("actual"));
        QCOMPARE(regenerar.sufijoMarco(2), QString());
        QVERIFY(regenerar.marcoSeleccionado(3));

        // The chips depend on two conditions: the profile mode hides them even with a summary
        // present, and a request without a summary hides them even when generating.
        request.modo = PlantillaNotaPickerModo::perfil;
        QVERIFY(!PlantillaNotaPickerState(request).muestraMarcos());
        request.modo = PlantillaNotaPickerModo::generar;
        request.marcos.reset();
        QVERIFY(!PlantillaNotaPickerState(request).muestraMarcos());
    }

    void regeneratingMarksTheNotesCurrentTemplate()
    {
        PlantillaNotaPickerRequest request;
        request.plantillas = resumen(kResumen);
        request.modo = PlantillaNotaPickerModo::regenerar;
        request.estiloActual = 0;
        // The patient's template is A in row 1, but when regenerating only the note's own style 0,
        // SOAP in row 3, gets a mark.
        request.plantillaIdPaciente = "a";
        request.nombrePaciente = "Lucía";
        const PlantillaNotaPickerState state(request);
        QCOMPARE(state.marcaDe(3), QString("Actual"));
        QCOMPARE(state.marcaDe(1), QString());
        QCOMPARE(state.seleccionada(), 3);
    }

    void manageOutcomesAreConstants()
    {
        // The manage outcomes carry a flag in place of a choice, so no style may be set beside it.
        const auto plantillas = PlantillaNotaPickerResult::gestionarLasPlantillas();
        QVERIFY(plantillas.gestionarPlantillas && !plantillas.gestionarMarcos && !plantillas.siempre);
        QCOMPARE(plantillas.estiloNota, std::nullopt);
        QVERIFY(PlantillaNotaPickerResult::gestionarLosMarcos().gestionarMarcos);
    }

    void firstNamesAndInitials_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QStringList>("siglas");
        // Surrounding spaces are ignored and each capital becomes one entry.
        QTest::newRow("girp with spaces") << " GIRP " << QStringList{"G", "I", "R", "P"};
        QTest::newRow("accented capitals") << "ÁÉ" << QStringList{"Á", "É"};
        // One capital is too few and six are too many. The rejected names give an empty list, not
        // a shortened one.
        QTest::newRow("one capital") << "S" << QStringList{};
        QTest::newRow("six capitals") << "ABCDEF" << QStringList{};
        QTest::newRow("mixed case") << "Soap" << QStringList{};
        QTest::newRow("digit") << "SO4P" << QStringList{};
    }

    void firstNamesAndInitials()
    {
        QFETCH(QString, nombre);
        QFETCH(QStringList, siglas);
        QCOMPARE(plantillaSiglas(nombre), siglas);
        // These checks do not use the row data, so they repeat for each row. The first name ends
        // at the first whitespace, so "María José" gives "María"; blank and unset names both give
        // no value.
        QCOMPARE(nombrePropio(QString("María José  Pérez")), std::optional<QString>("María"));
        QCOMPARE(nombrePropio(QString(" \t")), std::nullopt);
        QCOMPARE(nombrePropio(std::nullopt), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPlantillaNotaPicker)
#include "test_plantilla_nota_picker.moc"
