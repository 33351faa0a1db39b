/*
 * Checks the JSON reading and writing, equality, hashing and text form of the intake form records:
 * a form, its questions, a completed intake and its answers. Builders at the top produce one fully
 * filled JSON object per record kind, and kinds() registers them by name so that table-driven
 * tests can pick a record by a string. Most tests change one key of a full object, read it and
 * compare the result or the error. Because full objects are also compared as text after a round
 * trip, their key order and number formats have to match what toJson() writes.
 */
#include "models/shared/formulario_admision.h"

#include "support/record_json.h"
#include "support/record_tables.h"

#include <QTest>

using core::Json;
using core::JsonFormatError;
using core::JsonTypeError;
using models::FormularioAdmision;
using models::PreguntaAdmision;
using models::RespuestaFormularioDto;
using models::RespuestaPreguntaDto;
using models::TipoPregunta;
using models::TipoPreguntaError;
using testing_support::addWrongValueColumns;
using testing_support::addWrongValueRows;
using testing_support::expectEqualityFollowsEveryKey;
using testing_support::expectWrongValueFails;
using testing_support::Compared;
using testing_support::recordKind;
using testing_support::RecordKinds;
using testing_support::expectTypeErrorAt;
using testing_support::jsonOf;
using testing_support::variedObject;
using testing_support::WrongValueRow;
using testing_support::keysOf;
using testing_support::textOf;
using testing_support::withKey;
using testing_support::withoutKey;

namespace {

// Has a value for each key a question writes, in the order it writes them. Several tests rely on
// these exact values: type 7 is the scale, and the bounds are 1 and 10.
const QByteArray kFullQuestion = R"({"id": "q-1", "pregunta": "¿Cómo dormís?", "descripcion": "Del 1 al 10",
    "tipo": 7, "obligatoria": true, "opciones": ["poco", "mucho"], "minimo": 1, "maximo": 10,
    "etiquetaMinimo": "Mal", "etiquetaMaximo": "Bien"})";

const QByteArray kFullAnswer = R"({"preguntaId": "q-1", "texto": "7", "valores": ["a", "b"]})";

// Builds a form with two questions. The literal keeps an empty "preguntas" so that the key holds
// its place in the order while the list is filled afterwards. Here "respuestas" is a count,
// whereas in a completed intake it is a list.
Json fullForm()
{
    Json form = jsonOf(R"({"id": "f-1", "nombre": "Admisión adultos", "descripcion": "Antes de la primera sesión",
        "preguntas": [], "respuestas": 12, "enLink": true, "esInfantojuvenil": true})");
    form["preguntas"].push_back(jsonOf(kFullQuestion));
    // Reading and rewriting a one-key question fills in its remaining keys with their defaults.
    // Pushed as the bare one-key object, it would gain keys in the round trip and the text
    // comparison would fail.
    form["preguntas"].push_back(PreguntaAdmision::fromJson(jsonOf(R"({"pregunta": "Motivo"})")).toJson());
    return form;
}

Json fullIntake()
{
    // The time is already in the written form, with milliseconds and Z, so that it survives the
    // round trip unchanged as text.
    Json intake = jsonOf(R"({"id": "r-1", "formularioId": "f-1", "formularioNombre": "Admisión adultos",
        "pacienteId": "pac-1", "reservationId": "res-1", "creationTime": "2025-03-10T13:00:00.000Z",
        "preguntas": [], "respuestas": []})");
    intake["preguntas"].push_back(jsonOf(kFullQuestion));
    intake["respuestas"].push_back(jsonOf(kFullAnswer));
    // As with the form's second question, passing the answer through its own reader and writer
    // adds the "valores" key that the literal leaves out.
    intake["respuestas"].push_back(
        RespuestaPreguntaDto::fromJson(jsonOf(R"({"preguntaId": "Motivo", "texto": "Ansiedad"})")).toJson());
    return intake;
}

// Every record kind this file reads, by name.
const RecordKinds &kinds()
{
    // Built on the first call and kept for the whole run, which keeps the returned reference
    // valid. Test rows select a kind by these strings, so a renamed entry has to be renamed in the
    // rows as well.
    static const RecordKinds all{
        recordKind<FormularioAdmision>("FormularioAdmision", [] { return fullForm(); }),
        recordKind<PreguntaAdmision>("PreguntaAdmision", [] { return jsonOf(kFullQuestion); }),
        recordKind<RespuestaFormularioDto>("RespuestaFormularioDto", [] { return fullIntake(); }),
        recordKind<RespuestaPreguntaDto>("RespuestaPreguntaDto", [] { return jsonOf(kFullAnswer); })};
    return all;
}

Json fullObject(const QByteArray &record)
{
    return kinds()[record].full();
}

// Reads `object` as `record` and writes it back.
Json roundTrip(const QByteArray &record, const Json &object)
{
    return kinds()[record].roundTrip(object);
}

} // namespace

// Each slot works on freshly built JSON, so the tests share no changing state and do not depend on
// their order.
class TestIntakeFormRecords : public QObject
{
    Q_OBJECT

private slots:
    // The lists give the keys in the order they are written, not alphabetically. A key added to a
    // record belongs both here and in its full object above.
    void roundTripKeepsEveryKeyInOrder_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("form") << QByteArray("FormularioAdmision")
                              << QStringList{"id", "nombre", "descripcion", "preguntas", "respuestas", "enLink",
                                             "esInfantojuvenil"};
        QTest::newRow("question") << QByteArray("PreguntaAdmision")
                                  << QStringList{"id", "pregunta", "descripcion", "tipo", "obligatoria", "opciones",
                                                 "minimo", "maximo", "etiquetaMinimo", "etiquetaMaximo"};
        QTest::newRow("completed intake") << QByteArray("RespuestaFormularioDto")
                                          << QStringList{"id", "formularioId", "formularioNombre", "pacienteId",
                                                         "reservationId", "creationTime", "preguntas",
                                                         "respuestas"};
        QTest::newRow("answer") << QByteArray("RespuestaPreguntaDto")
                                << QStringList{"preguntaId", "texto", "valores"};
    }

    void roundTripKeepsEveryKeyInOrder()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, keys);
        const Json input = fullObject(record);
        const Json written = roundTrip(record, input);
        // Comparing the keys first makes a lost or moved key show up by name; the text comparison
        // then covers the values and whatever is nested inside them.
        QCOMPARE(keysOf(written), keys);
        QCOMPARE(textOf(written), textOf(input));
    }

    void minimalObjectsReadWithTheirDefaults()
    {
        // "id" and "nombre" are the keys a form cannot do without; the wrong-value rows below show
        // that leaving either out fails the read.
        const FormularioAdmision form = FormularioAdmision::fromJson(jsonOf(R"({"id": "f-1", "nombre": "Adultos"})"));
        QCOMPARE(form.descripcion(), QString());
        QVERIFY(form.preguntas().isEmpty());
        QCOMPARE(form.respuestas(), 0);
        QVERIFY(!form.enLink());
        QVERIFY(!form.esInfantojuvenil());

        // A question requires no key at all. Its id, bounds and bound labels stay absent, while
        // its texts become empty and its type falls back to short text.
        const PreguntaAdmision question = PreguntaAdmision::fromJson(jsonOf("{}"));
        QVERIFY(!question.id());
        QCOMPARE(question.pregunta(), QString());
        QCOMPARE(question.tipo(), TipoPregunta::textoCorto);
        QVERIFY(!question.obligatoria());
        QVERIFY(question.opciones().isEmpty());
        QVERIFY(!question.minimo() && !question.maximo() && !question.etiquetaMinimo() && !question.etiquetaMaximo());
        // Absent values are written as explicit nulls, so even an empty question produces the full
        // set of ten keys.
        QCOMPARE(textOf(question.toJson()),
                 QByteArray(R"({"id":null,"pregunta":"","descripcion":"","tipo":0,"obligatoria":false,"opciones":[],)"
                            R"("minimo":null,"maximo":null,"etiquetaMinimo":null,"etiquetaMaximo":null})"));

        // These four ids are required. The form's name and the two lists fall back to empty, and a
        // missing submission time stays absent and is written as null.
        const RespuestaFormularioDto intake = RespuestaFormularioDto::fromJson(
            jsonOf(R"({"id": "r-1", "formularioId": "f-1", "pacienteId": "p", "reservationId": "res"})"));
        QCOMPARE(intake.formularioNombre(), QString());
        QVERIFY(!intake.creationTime());
        QVERIFY(intake.preguntas().isEmpty() && intake.respuestas().isEmpty());
        QVERIFY(intake.toJson().at("creationTime").is_null());

        // An answer without text is still sent with "texto" null beside its ticked options.
        const RespuestaPreguntaDto answer =
            RespuestaPreguntaDto::fromJson(jsonOf(R"({"preguntaId": "q-1", "valores": ["a"]})"));
        QVERIFY(!answer.texto());
        QCOMPARE(textOf(answer.toJson()), QByteArray(R"({"preguntaId":"q-1","texto":null,"valores":["a"]})"));
    }

    void numbersTruncateAndAbsentBoundsStayAbsent_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText"); // "" removes the key
        // The sentinel lies outside the values used in the rows; a row that expected a real -1000
        // could not be told apart from an absent bound.
        QTest::addColumn<int>("expected");         // -1000 for absent
        QTest::newRow("minimo 1.0") << QByteArray("minimo") << QByteArray("1.0") << 1;
        QTest::newRow("minimo 2.9") << QByteArray("minimo") << QByteArray("2.9") << 2;
        // Tells cutting towards zero from rounding down, which would give -1.
        QTest::newRow("minimo -0.5") << QByteArray("minimo") << QByteArray("-0.5") << 0;
        QTest::newRow("minimo missing") << QByteArray("minimo") << QByteArray() << -1000;
        QTest::newRow("minimo null") << QByteArray("minimo") << QByteArray("null") << -1000;
        QTest::newRow("maximo 10.99") << QByteArray("maximo") << QByteArray("10.99") << 10;
        QTest::newRow("maximo missing") << QByteArray("maximo") << QByteArray() << -1000;
    }

    void numbersTruncateAndAbsentBoundsStayAbsent()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(int, expected);
        const Json object = variedObject(jsonOf(kFullQuestion), key, valueText);
        const PreguntaAdmision question = PreguntaAdmision::fromJson(object);
        // Any key other than "minimo" is checked against maximo(), so a row for a third number
        // would need its own case here.
        const std::optional<int> value = key == "minimo" ? question.minimo() : question.maximo();
        QCOMPARE(value.value_or(-1000), expected);
        // A bound of zero must not be mistaken for an absent one: the -0.5 row reads as 0 and has
        // to be written as a number, while the missing and null rows are written as null.
        QCOMPARE(question.toJson().at(key.toStdString()).is_null(), expected == -1000);
    }

    void countOfAnswersTruncates()
    {
        // The count is cut like the bounds, so 3.7 gives 3. Unlike them it has no absent state:
        // null reads as 0.
        QCOMPARE(FormularioAdmision::fromJson(withKey(fullForm(), "respuestas", "3.7")).respuestas(), 3);
        QCOMPARE(FormularioAdmision::fromJson(withKey(fullForm(), "respuestas", "null")).respuestas(), 0);
    }

    void everyQuestionTypeHasItsWireValueLabelAndHint_data()
    {
        // "wire" is the number used in JSON, and "name" is the enumerator without its type prefix.
        // An empty hint means that the type offers none, as with the choice types and the scale.
        QTest::addColumn<int>("wire");
        QTest::addColumn<TipoPregunta>("tipo");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::newRow("0") << 0 << TipoPregunta::textoCorto << "textoCorto" << "Texto corto" << "Respuesta corta";
        QTest::newRow("1") << 1 << TipoPregunta::parrafo << "parrafo" << "Párrafo" << "Respuesta larga";
        QTest::newRow("2") << 2 << TipoPregunta::opcionUnica << "opcionUnica" << "Opción única" << "";
        QTest::newRow("3") << 3 << TipoPregunta::casillas << "casillas" << "Casillas (varias opciones)" << "";
        QTest::newRow("4") << 4 << TipoPregunta::lista << "lista" << "Lista desplegable" << "";
        QTest::newRow("5") << 5 << TipoPregunta::fecha << "fecha" << "Fecha" << "dd/mm/aaaa";
        QTest::newRow("6") << 6 << TipoPregunta::numero << "numero" << "Número" << "0";
        QTest::newRow("7") << 7 << TipoPregunta::escala << "escala" << "Escala" << "";
    }

    void everyQuestionTypeHasItsWireValueLabelAndHint()
    {
        QFETCH(int, wire);
        QFETCH(TipoPregunta, tipo);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        // Only the type changes; the scale's bounds and options stay in place for the other types,
        // so reading must accept them whatever the type is.
        const PreguntaAdmision question =
            PreguntaAdmision::fromJson(withKey(jsonOf(kFullQuestion), "tipo", QByteArray::number(wire)));
        QCOMPARE(question.tipo(), tipo);
        // The list's positions have to equal the wire numbers. Inserting a type in the middle
        // would shift the later ones and break this.
        QCOMPARE(models::allTiposPregunta().at(wire), tipo);
        QCOMPARE(textOf(question.toJson().at("tipo")), QByteArray::number(wire));
        QCOMPARE(models::tipoPreguntaLabel(tipo), label);
        QCOMPARE(models::pistaRespuesta(tipo), hint);
        QCOMPARE(models::tipoPreguntaText(tipo), "TipoPregunta." + name);
    }

    void aWholeNumberWrittenAsARealIsStillAType()
    {
        // 2.0 is accepted because it has no fractional part. Types are not cut the way bounds are:
        // 2.9 is a valid bound read as 2, but a type of 2.5 is refused in the next test.
        const Json object = withKey(jsonOf(kFullQuestion), "tipo", "2.0");
        QCOMPARE(PreguntaAdmision::fromJson(object).tipo(), TipoPregunta::opcionUnica);
        // An explicit null gives the same short-text default as a missing key.
        QCOMPARE(PreguntaAdmision::fromJson(withKey(object, "tipo", "null")).tipo(), TipoPregunta::textoCorto);
    }

    void anUnknownTypeMakesTheWholeFormUnreadable_data()
    {
        QTest::addColumn<QByteArray>("valueText");
        // "named" is how the message must begin: a number is quoted as it stands, while text and
        // booleans are named by their kind, so the string "2" is reported as a string rather than
        // as type 2.
        QTest::addColumn<QString>("named");
        QTest::newRow("8") << QByteArray("8") << "`8`";
        QTest::newRow("-1") << QByteArray("-1") << "`-1`";
        QTest::newRow("2.5") << QByteArray("2.5") << "`2.5`";
        QTest::newRow("text") << QByteArray("\"2\"") << "`a string`";
        QTest::newRow("boolean") << QByteArray("true") << "`a boolean`";
    }

    void anUnknownTypeMakesTheWholeFormUnreadable()
    {
        QFETCH(QByteArray, valueText);
        QFETCH(QString, named);
        Json form = fullForm();
        // The second question is the one spoiled, so the path in the message must carry index 1
        // and not just the key.
        form["preguntas"][1]["tipo"] = jsonOf(valueText);
        // Caught by hand rather than with the throwing macro because the message itself is
        // checked: the value at the start, the path in the middle and the supported numbers at the
        // end. Reading without an exception reaches QFAIL.
        try {
            FormularioAdmision::fromJson(form);
            QFAIL("the form should not read");
        } catch (const TipoPreguntaError &error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.startsWith(named), qPrintable(message));
            QVERIFY2(message.contains("preguntas[1].tipo"), qPrintable(message));
            QVERIFY2(message.endsWith("supported values: 0, 1, 2, 3, 4, 5, 6, 7"), qPrintable(message));
        }
    }

    void aValueOfTheWrongKindFailsTheWholeRead_data()
    {
        addWrongValueColumns();
        // Each row gives the record, the key, the JSON text put there and the path the error must
        // name. A nullptr stands for a missing key, as opposed to a written null. The path goes as
        // deep as the fault: a list element that is not an object ends at "preguntas[0]", while a
        // wrong field inside one gives "preguntas[0].pregunta". "tipo" has no row because its
        // errors have their own test above.
        const QList<WrongValueRow> cases = {
            {"FormularioAdmision", "id", nullptr, "id"},
            {"FormularioAdmision", "id", "null", "id"},
            {"FormularioAdmision", "id", "1", "id"},
            {"FormularioAdmision", "nombre", nullptr, "nombre"},
            {"FormularioAdmision", "nombre", "[]", "nombre"},
            {"FormularioAdmision", "descripcion", "0", "descripcion"},
            {"FormularioAdmision", "preguntas", "{}", "preguntas"},
            {"FormularioAdmision", "preguntas", "[\"¿Edad?\"]", "preguntas[0]"},
            {"FormularioAdmision", "preguntas", R"([{"pregunta": 1}])", "preguntas[0].pregunta"},
            {"FormularioAdmision", "respuestas", "\"12\"", "respuestas"},
            {"FormularioAdmision", "enLink", "1", "enLink"},
            {"FormularioAdmision", "esInfantojuvenil", "\"false\"", "esInfantojuvenil"},
            {"PreguntaAdmision", "id", "3", "id"},
            {"PreguntaAdmision", "pregunta", "true", "pregunta"},
            {"PreguntaAdmision", "descripcion", "{}", "descripcion"},
            {"PreguntaAdmision", "obligatoria", "0", "obligatoria"},
            {"PreguntaAdmision", "opciones", "\"a\"", "opciones"},
            {"PreguntaAdmision", "opciones", "[\"a\", 2]", "opciones[1]"},
            {"PreguntaAdmision", "minimo", "\"1\"", "minimo"},
            {"PreguntaAdmision", "maximo", "false", "maximo"},
            {"PreguntaAdmision", "etiquetaMinimo", "1", "etiquetaMinimo"},
            {"PreguntaAdmision", "etiquetaMaximo", "[]", "etiquetaMaximo"},
            {"RespuestaFormularioDto", "id", nullptr, "id"},
            {"RespuestaFormularioDto", "formularioId", "null", "formularioId"},
            {"RespuestaFormularioDto", "formularioId", "5", "formularioId"},
            {"RespuestaFormularioDto", "formularioNombre", "5", "formularioNombre"},
            {"RespuestaFormularioDto", "pacienteId", nullptr, "pacienteId"},
            {"RespuestaFormularioDto", "reservationId", nullptr, "reservationId"},
            {"RespuestaFormularioDto", "reservationId", "{}", "reservationId"},
            {"RespuestaFormularioDto", "creationTime", "1741611600", "creationTime"},
            {"RespuestaFormularioDto", "preguntas", "[null]", "preguntas[0]"},
            {"RespuestaFormularioDto", "respuestas", "{}", "respuestas"},
            {"RespuestaFormularioDto", "respuestas", R"([{"texto": "x"}])", "respuestas[0].preguntaId"},
            {"RespuestaPreguntaDto", "preguntaId", nullptr, "preguntaId"},
            {"RespuestaPreguntaDto", "preguntaId", "1", "preguntaId"},
            {"RespuestaPreguntaDto", "texto", "7", "texto"},
            {"RespuestaPreguntaDto", "valores", "[null]", "valores[0]"},
        };
        addWrongValueRows(cases);
    }

    void aValueOfTheWrongKindFailsTheWholeRead()
    {
        // The helper receives only the record kinds and takes the row itself from the current test
        // data, so the columns must be the ones added by addWrongValueColumns().
        expectWrongValueFails(kinds());
    }

    void anUnreadableSubmissionTimeIsAFormatError()
    {
        // The value is a string, as required, but not a date. That makes it a format error,
        // whereas a number under the same key counts as a wrong kind in the table above.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError,
                                 RespuestaFormularioDto::fromJson(withKey(fullIntake(), "creationTime", "\"ayer\"")));
    }

    void aZoneLessSubmissionTimeIsUtc()
    {
        // Without a zone the time must not be taken as local, or the result would depend on the
        // machine running the test: 13:00 stays 13:00 UTC.
        const RespuestaFormularioDto intake =
            RespuestaFormularioDto::fromJson(withKey(fullIntake(), "creationTime", "\"2025-03-10T13:00:00\""));
        QCOMPARE(*intake.creationTime(), QDateTime(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC));
    }

    void equalityCoversEveryFieldAndHashesFollowIt_data()
    {
        // The shared helper called by the test is handed no column names, so renaming one of these
        // here would leave it without its data.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("otherValue");
        // One row for each key of the four records, with a value that differs from the one in the
        // full object, such as type 6 against 7 or minimum 0 against 1. A value equal to the
        // original would prove nothing. The reversed "opciones" and "valores" show that order
        // counts in those lists. A new key needs a row here.
        const QList<std::tuple<const char *, const char *, const char *>> changes = {
            {"FormularioAdmision", "id", "\"f-2\""},
            {"FormularioAdmision", "nombre", "\"Niños\""},
            {"FormularioAdmision", "descripcion", "\"\""},
            {"FormularioAdmision", "preguntas", "[]"},
            {"FormularioAdmision", "respuestas", "13"},
            {"FormularioAdmision", "enLink", "false"},
            {"FormularioAdmision", "esInfantojuvenil", "false"},
            {"PreguntaAdmision", "id", "null"},
            {"PreguntaAdmision", "pregunta", "\"¿Cómo comés?\""},
            {"PreguntaAdmision", "descripcion", "\"Del 0 al 10\""},
            {"PreguntaAdmision", "tipo", "6"},
            {"PreguntaAdmision", "obligatoria", "false"},
            {"PreguntaAdmision", "opciones", "[\"mucho\", \"poco\"]"},
            {"PreguntaAdmision", "minimo", "0"},
            {"PreguntaAdmision", "maximo", "null"},
            {"PreguntaAdmision", "etiquetaMinimo", "\"Peor\""},
            {"PreguntaAdmision", "etiquetaMaximo", "null"},
            {"RespuestaFormularioDto", "id", "\"r-2\""},
            {"RespuestaFormularioDto", "formularioId", "\"f-2\""},
            {"RespuestaFormularioDto", "formularioNombre", "\"Otro\""},
            {"RespuestaFormularioDto", "pacienteId", "\"pac-2\""},
            {"RespuestaFormularioDto", "reservationId", "\"res-2\""},
            {"RespuestaFormularioDto", "creationTime", "null"},
            {"RespuestaFormularioDto", "preguntas", "[]"},
            {"RespuestaFormularioDto", "respuestas", "[]"},
            {"RespuestaPreguntaDto", "preguntaId", "\"q-2\""},
            {"RespuestaPreguntaDto", "texto", "null"},
            {"RespuestaPreguntaDto", "valores", "[\"b\", \"a\"]"},
        };
        // The row name is formatted from the record and the key, for example "PreguntaAdmision
        // tipo", so a failure names the field concerned.
        for (const auto &[record, key, value] : changes)
            QTest::addRow("%s %s", record, key) << QByteArray(record) << QByteArray(key) << QByteArray(value);
    }

    void equalityCoversEveryFieldAndHashesFollowIt()
    {
        expectEqualityFollowsEveryKey(kinds());
    }

    void formsWithTheSameQuestionsInAnotherOrderDiffer()
    {
        Json swapped = fullForm();
        // The two questions have different contents, so swapping them changes nothing but the
        // order. Both equality and the hash have to notice it.
        std::swap(swapped["preguntas"][0], swapped["preguntas"][1]);
        QVERIFY(FormularioAdmision::fromJson(swapped) != FormularioAdmision::fromJson(fullForm()));
        QVERIFY(FormularioAdmision::fromJson(swapped).hash() != FormularioAdmision::fromJson(fullForm()).hash());
    }

    void questionsAndAnswersAreBuiltDirectly()
    {
        // Designated initialisers must follow the order in which Fields declares its members.
        // Those left out keep their defaults, and the comparison shows that these are the same
        // defaults fromJson() gives for missing keys.
        const PreguntaAdmision question(PreguntaAdmision::Fields{
            .pregunta = "Motivo de consulta", .tipo = TipoPregunta::parrafo, .obligatoria = true});
        QCOMPARE(question, PreguntaAdmision::fromJson(jsonOf(
                               R"({"pregunta": "Motivo de consulta", "tipo": 1, "obligatoria": true})")));
        const RespuestaPreguntaDto answer(
            RespuestaPreguntaDto::Fields{.preguntaId = "Motivo de consulta", .texto = "Ansiedad"});
        // The list of options was never set, yet it is written as an empty list rather than null
        // or left out.
        QCOMPARE(textOf(answer.toJson()),
                 QByteArray(R"({"preguntaId":"Motivo de consulta","texto":"Ansiedad","valores":[]})"));
    }

    void textFormNamesTheRecordAndEveryField()
    {
        // Strings appear without quotes and lists in brackets, so this form is for people to read
        // and cannot be parsed back reliably.
        QCOMPARE(RespuestaPreguntaDto::fromJson(jsonOf(kFullAnswer)).toString(),
                 QString("RespuestaPreguntaDto(preguntaId: q-1, texto: 7, valores: [a, b])"));
        // The type is printed as its prefixed name, not as the number 7 it has in JSON.
        QCOMPARE(PreguntaAdmision::fromJson(jsonOf(kFullQuestion)).toString(),
                 QString("PreguntaAdmision(id: q-1, pregunta: ¿Cómo dormís?, descripcion: Del 1 al 10, "
                         "tipo: TipoPregunta.escala, obligatoria: true, opciones: [poco, mucho], minimo: 1, "
                         "maximo: 10, etiquetaMinimo: Mal, etiquetaMaximo: Bien)"));
        const QString intake = RespuestaFormularioDto::fromJson(fullIntake()).toString();
        // Only the start and the end are compared, because the question in between is already
        // covered in full just above. The time must show milliseconds and Z even though its
        // seconds are zero.
        QVERIFY2(intake.startsWith("RespuestaFormularioDto(id: r-1, formularioId: f-1, formularioNombre: Admisión "
                                   "adultos, pacienteId: pac-1, reservationId: res-1, creationTime: "
                                   "2025-03-10T13:00:00.000Z, preguntas: [PreguntaAdmision(id: q-1, "),
                 qPrintable(intake));
        // The closing characters end, in turn, the empty options, the last answer, the list of
        // answers and the intake itself.
        QVERIFY(intake.endsWith("respuestas: [RespuestaPreguntaDto(preguntaId: q-1, texto: 7, valores: [a, b]), "
                                "RespuestaPreguntaDto(preguntaId: Motivo, texto: Ansiedad, valores: [])])"));
        QVERIFY(FormularioAdmision::fromJson(fullForm()).toString().startsWith(
            "FormularioAdmision(id: f-1, nombre: Admisión adultos, descripcion: Antes de la primera sesión, "
            "preguntas: [PreguntaAdmision("));
    }
};

// The class is declared in a .cpp file, so the moc output is included at the end, where the class
// is already known. The guiless main starts no GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestIntakeFormRecords)
#include "test_intake_form_records.moc"
