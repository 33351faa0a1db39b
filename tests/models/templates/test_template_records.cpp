/*
 * Checks reading, writing and comparing the records behind the two pickers, together with the
 * built-in names for styles and approaches. Reading is lenient about keys that have a default and
 * strict about wrong types: one bad element makes the whole summary throw an error that carries
 * the path to it. Writing is compared as text, so key order matters as well as content. The
 * catalogue tests at the end are independent of JSON and pin what happens to numbers outside the
 * known range.
 */
#include "models/templates/marcos_terapeuticos_resumen_dto.h"
#include "models/templates/note_style_catalog.h"
#include "models/templates/plantillas_nota_resumen_dto.h"

#include "support/record_json.h"

#include <QTest>

using namespace models;
using core::Json;
using core::JsonTypeError;
using testing_support::jsonOf;
using testing_support::textOf;

class TestTemplateRecords : public QObject
{
    Q_OBJECT

private slots:
    void emptySummariesReadWithTheirDefaults()
    {
        const PlantillasNotaResumenDto plantillas = PlantillasNotaResumenDto::fromJson(jsonOf("{}"));
        QVERIFY(plantillas.propias().isEmpty());
        QVERIFY(plantillas.estandar().isEmpty());
        // This default is the spelling "Soap", which differs from the display name "SOAP" used
        // elsewhere.
        QCOMPARE(plantillas.predeterminada(), QString("Soap"));
        // An empty object must equal a default-constructed summary, so a default changed in just
        // one of the two places is caught here.
        QCOMPARE(plantillas, PlantillasNotaResumenDto());

        const MarcosTerapeuticosResumenDto marcos = MarcosTerapeuticosResumenDto::fromJson(jsonOf("{}"));
        QVERIFY(marcos.propios().isEmpty());
        QVERIFY(marcos.estandar().isEmpty());
        QCOMPARE(marcos.predeterminado(), QString("Integrativo"));
        QCOMPARE(marcos, MarcosTerapeuticosResumenDto());
    }

    void numbersAreTruncatedAndMissingValuesFallBack()
    {
        // The input mixes three cases: whole numbers written as 2.0, keys set to null and keys
        // left out.
        const auto plantillas = PlantillasNotaResumenDto::fromJson(jsonOf(R"({
            "propias": [{"id": "p1", "nombre": "Breve", "cuandoUsarla": null}],
            "estandar": [{"estiloNota": 2.0, "nombre": "BIRP"}, {"nombre": "SOAP", "predeterminada": true,
                          "secciones": [{"codigo": "S", "titulo": "Subjetivo", "descripcion": null}]}]})"));
        const PlantillaNotaDto &propia = plantillas.propias().first();
        // A null usage text stays unset, whereas a null section description further down reads as
        // an empty string.
        QCOMPARE(propia.cuandoUsarla(), std::nullopt);
        QVERIFY(propia.secciones().isEmpty());
        QVERIFY(!propia.predeterminada());
        QCOMPARE(plantillas.estandar()[0].estiloNota(), 2);
        // A standard without estiloNota reads as style 0, which fits the SOAP entry used here.
        QCOMPARE(plantillas.estandar()[1].estiloNota(), 0);
        QVERIFY(plantillas.estandar()[1].predeterminada());
        QCOMPARE(plantillas.estandar()[1].secciones().first().descripcion(), QString());

        const auto marcos = MarcosTerapeuticosResumenDto::fromJson(jsonOf(R"({
            "propios": [{"id": "m1", "nombre": "Mío"}],
            "estandar": [{"enfoqueTerapeutico": 3.0, "nombre": "ACT"}, {"nombre": "Integrativo"}]})"));
        QCOMPARE(marcos.propios().first().instrucciones(), QString());
        QVERIFY(!marcos.propios().first().predeterminado());
        // 3.0 is accepted for an integer field and reads as 3.
        QCOMPARE(marcos.estandar()[0].enfoqueTerapeutico(), 3);
        QCOMPARE(marcos.estandar()[0].resumen(), QString());
        QCOMPARE(marcos.estandar()[1].enfoqueTerapeutico(), 0);
    }

    void aBadElementLosesTheWholeSummary_data()
    {
        QTest::addColumn<bool>("marcos");
        QTest::addColumn<QByteArray>("body");
        // Paths join keys with dots and put list positions in brackets, counted from zero.
        QTest::addColumn<QString>("errorPath");
        // An element of the wrong kind is reported at its own position, while a missing required
        // key in the next row adds the key name to the path.
        QTest::newRow("own template not an object") << false << QByteArray(R"({"propias": [1]})") << "propias[0]";
        QTest::newRow("own template without id") << false << QByteArray(R"({"propias": [{"nombre": "x"}]})")
                                                 << "propias[0].id";
        QTest::newRow("standard without nombre") << false << QByteArray(R"({"estandar": [{"estiloNota": 1}]})")
                                                 << "estandar[0].nombre";
        QTest::newRow("section not an object")
            << false << QByteArray(R"({"propias": [{"id": "p", "nombre": "x", "secciones": ["S"]}]})")
            << "propias[0].secciones[0]";
        // The text "true" is not converted to a boolean. Leaving the key out would read as false,
        // but a wrong type throws.
        QTest::newRow("default flag as text")
            << false << QByteArray(R"({"propias": [{"id": "p", "nombre": "x", "predeterminada": "true"}]})")
            << "propias[0].predeterminada";
        QTest::newRow("list not a list") << false << QByteArray(R"({"estandar": {}})") << "estandar";
        QTest::newRow("own framework without nombre") << true << QByteArray(R"({"propios": [{"id": "m"}]})")
                                                      << "propios[0].nombre";
        // A null element is rejected just like a number or a string in place of an object.
        QTest::newRow("standard framework not an object") << true << QByteArray(R"({"estandar": [null]})")
                                                          << "estandar[0]";
        // Instructions may be absent, but a number in their place is an error and is not turned
        // into text.
        QTest::newRow("instructions as a number")
            << true << QByteArray(R"({"estandar": [{"nombre": "ACT", "instrucciones": 4}]})")
            << "estandar[0].instrucciones";
    }

    void aBadElementLosesTheWholeSummary()
    {
        QFETCH(bool, marcos);
        QFETCH(QByteArray, body);
        QFETCH(QString, errorPath);
        try {
            if (marcos)
                MarcosTerapeuticosResumenDto::fromJson(jsonOf(body));
            else
                PlantillasNotaResumenDto::fromJson(jsonOf(body));
            // Reached only if nothing was thrown, which means the bad element was silently
            // accepted.
            QFAIL("the summary should not read");
        } catch (const JsonTypeError &error) {
            // The path is compared as well as the type, so an error raised at some other element
            // would not pass.
            QCOMPARE(error.path(), errorPath);
        }
    }

    void writersKeepTheReadersKeysInOrder()
    {
        // Holds each key the writer emits, without spaces, because the comparison is on exact
        // text. The null usage text and the false flag are there to show that such values are
        // written and not left out.
        const QByteArray plantillas =
            R"({"propias":[{"id":"p1","nombre":"Breve","cuandoUsarla":null,"predeterminada":true,)"
            R"("secciones":[{"nombre":"Temas","descripcion":"Lo trabajado"}]}],)"
            R"("estandar":[{"estiloNota":1,"nombre":"DAP","predeterminada":false,)"
            R"("secciones":[{"codigo":"D","titulo":"Datos","descripcion":"Lo dicho"}]}],"predeterminada":"Dap"})";
        // Reading and writing back must give the same bytes, so a renamed, dropped or reordered
        // key fails here.
        QCOMPARE(textOf(PlantillasNotaResumenDto::fromJson(jsonOf(plantillas)).toJson()), plantillas);
        // The own and standard lists use different keys: only the standard entry has a resumen and
        // an approach number.
        const QByteArray marcos =
            R"({"propios":[{"id":"m1","nombre":"Mío","instrucciones":"Breve","predeterminado":false}],)"
            R"("estandar":[{"enfoqueTerapeutico":4,"nombre":"Sistémico","resumen":"Roles",)"
            R"("instrucciones":"Ver el sistema","predeterminado":true}],"predeterminado":"Sistémico"})";
        QCOMPARE(textOf(MarcosTerapeuticosResumenDto::fromJson(jsonOf(marcos)).toJson()), marcos);
    }

    void equalityTextAndHashCoverEveryField()
    {
        const Json base = jsonOf(R"({"id": "p1", "nombre": "Breve", "cuandoUsarla": "Siempre",
                                    "secciones": [{"nombre": "A", "descripcion": "a"}, {"nombre": "B"}]})");
        const PlantillaNotaDto a = PlantillaNotaDto::fromJson(base);
        QCOMPARE(a, PlantillaNotaDto::fromJson(base));
        QCOMPARE(a.hash(), PlantillaNotaDto::fromJson(base).hash());
        Json swapped = base;
        // The two sections trade places and nothing else changes, so the order of sections alone
        // has to make the records differ.
        std::swap(swapped["secciones"][0], swapped["secciones"][1]);
        const PlantillaNotaDto b = PlantillaNotaDto::fromJson(swapped);
        QVERIFY(a != b);
        // Unequal values may share a hash in general; this pins that section order feeds into it
        // for this pair.
        QVERIFY(a.hash() != b.hash());
        // Only the start of the text is pinned; the sections that follow are left unchecked.
        QVERIFY(a.toString().startsWith("PlantillaNotaDto(id: p1, nombre: Breve, cuandoUsarla: Siempre"));
        const MarcoTerapeuticoDto m = MarcoTerapeuticoDto::fromJson(jsonOf(R"({"id": "m", "nombre": "N"})"));
        // The missing instructions read as an empty string, so nothing stands between their label
        // and the comma.
        QCOMPARE(m.toString(), QString("MarcoTerapeuticoDto(id: m, nombre: N, instrucciones: , predeterminado: false)"));
    }

    void styleAndApproachNames()
    {
        using namespace NoteStyleCatalog;
        QCOMPARE(estiloNombre(1), QString("DAP"));
        QCOMPARE(estiloNombre(3), QString("GIRP"));
        // A style number outside the list, too high or negative, falls back to SOAP, so a style
        // name is available even then.
        QCOMPARE(estiloNombre(9), QString("SOAP"));
        QCOMPARE(estiloNombre(-1), QString("SOAP"));
        QCOMPARE(estiloSecciones(2), QString("Conducta · Intervención · Respuesta · Plan"));
        // Approach 1 has a full label and a separate short name, "TCC".
        QCOMPARE(enfoqueEtiqueta(1), std::optional<QString>("Cognitivo-conductual"));
        QCOMPARE(enfoqueNombreCorto(1), std::optional<QString>("TCC"));
        QCOMPARE(enfoqueDescripcion(5), std::optional<QString>("experiencia, recursos y sentido"));
        // Approaches have no fallback: 6 and -1 give no value, and the caller has to handle that.
        QCOMPARE(enfoqueEtiqueta(6), std::nullopt);
        QCOMPARE(enfoqueEtiqueta(-1), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestTemplateRecords)
#include "test_template_records.moc"
