/*
 * Checks that clinical notes, their versions and an assistant's messages go from JSON to record
 * and back unchanged, that missing values take their defaults, and that a value of the wrong kind
 * fails the whole read. The tests start either from kFullNote, often with one value swapped by
 * withKey, or from a small object with little more than the required keys. readFails turns the
 * reader's type error into a yes or no. The round trips rest on the records' equality, so a
 * separate test checks that a change deep inside a note is seen by both equality and hash.
 */
#include "models/assistant/mensaje_consulta_dto.h"
#include "models/notes/nota_clinica_dto.h"
#include "models/notes/nota_version_dto.h"

#include "support/record_json.h"

#include <QTest>

#include <functional>

using namespace models;
using core::Json;
using core::JsonTypeError;
using testing_support::jsonOf;
using testing_support::keysOf;
using testing_support::textOf;
using testing_support::withKey;
using testing_support::withoutKey;

namespace {

// A note with every key set to something other than its default, nested
// records and lists included.
const QByteArray kFullNote = R"j({
  "id": "n1", "sesionId": "s1", "estado": 4, "estiloNota": 2, "enfoqueTerapeutico": 3,
  "marcoTerapeuticoId": "m1", "marcoNombre": "TCC", "plantillaNotaId": "p1", "plantillaNombre": "Breve",
  "contenido": {
    "secciones": [{"codigo": "B", "titulo": "Conducta", "cuerpo": "Llegó puntual [[T3]]."}],
    "resumen": "Seguimiento", "titulo": "Sesión 4", "recordatorio": "Traer registro",
    "temasClave": ["sueño", "trabajo"],
    "hipotesisClinicas": [{"hipotesis": "Ansiedad anticipatoria", "evidencia": "Relata insomnio", "turnos": [2, 5]}],
    "indicadoresRiesgo": [{"tipo": "autolesion_ambigua", "descripcion": "d", "cita": "c", "turnoOrden": 7,
                           "inicioMs": 61000, "severidad": "alta"}],
    "evitacionesYContradicciones": ["evita hablar del padre"], "planYTareas": ["registro"], "hitos": ["alta laboral"],
    "notasTerapeuta": [{"texto": "revisar medicación", "sesionId": "s0", "turnos": [1]}]
  },
  "contenidoGenerado": {"secciones": [], "resumen": "Seguimiento (IA)"},
  "editadaPorTerapeuta": true, "razonamiento": "r", "modelo": "m", "duracionMs": 4200, "error": "e",
  "generadaEn": "2026-01-02T10:00:00.000Z", "aprobadaEn": "2026-01-02T11:30:00.250Z", "numeroVersion": 2,
  "correcciones": [{"id": "c1", "turnoOrden": 4, "problema": 2, "rolOriginal": 1, "rolPropuesto": 2,
                    "confianza": 0.75, "aplicada": true, "revertida": false, "textoOriginal": "hola"}],
  "transcripcionIncompleta": true,
  "etapas": {"lectura": 2, "correccion": 2, "analisis": 2, "redaccion": 1, "revision": 0,
             "iniciadaEn": "2026-01-02T09:59:00.000Z", "duracionEstimadaMs": 90000, "hayNotaAnterior": true},
  "razonamientoPasos": [{"orden": 1, "fase": "analisis", "texto": "Leyendo::detalle"}],
  "plantilla": [{"codigo": "B", "titulo": "Conducta", "descripcion": "Qué hizo"}],
  "sugerencias": [{"id": "g1", "orden": 1, "texto": "Comparar con la sesión 2", "sesionReferidaId": "s0",
                   "numeroSesion": 2, "turnos": [3], "voto": 1}],
  "sugerenciasPendientes": true,
  "imagenes": [{"id": "i1", "url": "api.example/img/i1"}]
})j";

// The order counts: the written keys are compared with this list as a whole. A key added to the
// note has to be added here in the place where it is written, and to kFullNote if it is to be
// covered there.
const QStringList kNoteKeys{
    "id", "sesionId", "estado", "estiloNota", "enfoqueTerapeutico", "marcoTerapeuticoId", "marcoNombre",
    "plantillaNotaId", "plantillaNombre", "contenido", "contenidoGenerado", "editadaPorTerapeuta", "razonamiento",
    "modelo", "duracionMs", "error", "generadaEn", "aprobadaEn", "numeroVersion", "correcciones",
    "transcripcionIncompleta", "etapas", "razonamientoPasos", "plantilla", "sugerencias", "sugerenciasPendientes",
    "imagenes"};

// True only for a JsonTypeError. A read that ends well gives false, and any other exception passes
// through to the test, so even a garbled date has to surface as a type error.
bool readFails(const std::function<void()> &read)
{
    try {
        read();
    } catch (const JsonTypeError &) {
        return true;
    }
    return false;
}

} // namespace

class TestNoteRecords : public QObject
{
    Q_OBJECT

private slots:
    void aFullNoteReadsEveryField()
    {
        const NotaClinicaDto nota = NotaClinicaDto::fromJson(jsonOf(kFullNote));
        QCOMPARE(nota.id(), QString("n1"));
        QCOMPARE(nota.estado(), 4);
        QVERIFY(nota.isFinished());
        QCOMPARE(nota.plantillaNombre(), std::optional<QString>("Breve"));
        // The size goes first: a failed QCOMPARE leaves the test, so the index below isn't used on
        // an empty list.
        QCOMPARE(nota.contenido()->secciones().size(), 1);
        QCOMPARE(nota.contenido()->secciones()[0].cuerpo(), QString("Llegó puntual [[T3]]."));
        QCOMPARE(nota.contenido()->hipotesisClinicas()[0].turnos(), (QList<int>{2, 5}));
        QCOMPARE(nota.contenido()->indicadoresRiesgo()[0].inicioMs(), std::optional<int>(61000));
        QCOMPARE(nota.contenido()->notasTerapeuta()[0].sesionId(), std::optional<QString>("s0"));
        QCOMPARE(nota.contenidoGenerado()->resumen(), QString("Seguimiento (IA)"));
        // Compared as milliseconds since the epoch, so the 250 milliseconds count and the way each
        // QDateTime holds its zone does not.
        QCOMPARE(nota.aprobadaEn()->toMSecsSinceEpoch(),
                 QDateTime::fromString("2026-01-02T11:30:00.250Z", Qt::ISODateWithMs).toMSecsSinceEpoch());
        // 0.75 is exact in binary, so plain equality is enough.
        QCOMPARE(nota.correcciones()[0].confianza(), 0.75);
        QCOMPARE(nota.correcciones()[0].rolPropuesto(), std::optional<int>(2));
        QCOMPARE(nota.etapas().duracionEstimadaMs(), 90000);
        QVERIFY(nota.etapas().hayNotaAnterior());
        QCOMPARE(nota.sugerencias()[0].voto(), std::optional<int>(1));
        QCOMPARE(nota.imagenes()[0].url(), QString("api.example/img/i1"));
        QVERIFY(nota.sugerenciasPendientes());
    }

    void writingGivesEveryKeyInOrderAndReadsBackEqual()
    {
        const NotaClinicaDto nota = NotaClinicaDto::fromJson(jsonOf(kFullNote));
        const Json written = nota.toJson();
        QCOMPARE(keysOf(written), kNoteKeys);
        // Nested records keep an order of their own, which is checked apart because kNoteKeys
        // covers the outer keys alone.
        QCOMPARE(keysOf(written["etapas"]),
                 (QStringList{"lectura", "correccion", "analisis", "redaccion", "revision", "iniciadaEn",
                              "duracionEstimadaMs", "hayNotaAnterior"}));
        // The written text has to match the input to the letter, with its three decimals and the
        // Z.
        QCOMPARE(QString::fromStdString(written["aprobadaEn"].get<std::string>()), QString("2026-01-02T11:30:00.250Z"));
        // The kind of number is kept on writing: a real for the confidence, an integer for the
        // state.
        QVERIFY(written["correcciones"][0]["confianza"].is_number_float());
        QVERIFY(written["estado"].is_number_integer());
        QCOMPARE(NotaClinicaDto::fromJson(written), nota);

        // Absent values are written as null, and still read back equal.
        const NotaClinicaDto sparse = NotaClinicaDto::fromJson(jsonOf(R"j({"id": "n2", "sesionId": "s2"})j"));
        const Json sparseJson = sparse.toJson();
        // The key list is the same as for a full note, so an absent value shows as a null and not
        // as a missing key.
        QCOMPARE(keysOf(sparseJson), kNoteKeys);
        QVERIFY(sparseJson["contenido"].is_null());
        QVERIFY(sparseJson["generadaEn"].is_null());
        QCOMPARE(NotaClinicaDto::fromJson(sparseJson), sparse);
    }

    void missingValuesTakeTheirDefaults()
    {
        // An empty object is not a note. One with just id and sesionId is, as the sparse note
        // above shows.
        QVERIFY(readFails([] { NotaClinicaDto::fromJson(jsonOf("{}")); }));

        // The parts have no required keys here, so an empty object reads as a default record.
        const ContenidoNotaDto contenido = ContenidoNotaDto::fromJson(jsonOf("{}"));
        QCOMPARE(contenido, ContenidoNotaDto());
        QVERIFY(contenido.secciones().isEmpty() && contenido.resumen().isEmpty() && contenido.hitos().isEmpty());

        const EtapasNotaDto etapas = EtapasNotaDto::fromJson(jsonOf("{}"));
        QCOMPARE(etapas.lectura() + etapas.correccion() + etapas.analisis() + etapas.redaccion() + etapas.revision(), 0);
        // This default is not zero, and it has to come out alike for an empty object, for a null
        // and for a placeholder note.
        QCOMPARE(etapas.duracionEstimadaMs(), 60000);
        QVERIFY(!etapas.hayNotaAnterior());
        QVERIFY(!etapas.iniciadaEn());

        const NotaClinicaDto nullParts =
            NotaClinicaDto::fromJson(jsonOf(R"j({"id": "n", "sesionId": "s", "etapas": null, "contenido": null})j"));
        // The two nulls end differently: etapas becomes a default record, so it can be read
        // without a check, while contenido stays absent.
        QCOMPARE(nullParts.etapas(), EtapasNotaDto());
        QCOMPARE(nullParts.etapas().duracionEstimadaMs(), 60000);
        QVERIFY(!nullParts.contenido());

        // A missing key and a null must both give the default.
        for (const QByteArray &json : {QByteArray("{}"), QByteArray(R"j({"severidad": null})j")})
            QCOMPARE(IndicadorRiesgoDto::fromJson(jsonOf(json)).severidad(), QString("media"));

        const SugerenciaNotaDto sugerencia = SugerenciaNotaDto::fromJson(jsonOf(R"j({"id": "g"})j"));
        // No vote is kept apart from a vote of 0, which is a value of its own, so it is written
        // back as null.
        QVERIFY(!sugerencia.voto());
        QCOMPARE(sugerencia.sesionReferidaId(), QString(""));
        QVERIFY(sugerencia.toJson()["voto"].is_null());

        const NotaTerapeutaDto remark = NotaTerapeutaDto::fromJson(jsonOf("{}"));
        // An absent session is none here, whereas the suggestion above turns its absent session
        // into an empty text.
        QCOMPARE(remark.sesionId(), std::nullopt);
        QVERIFY(remark.toJson()["sesionId"].is_null());
    }

    void numbersAreTruncatedButNeverReadFromText_data()
    {
        QTest::addColumn<QByteArray>("estado");
        // The mark is free for this use because no row expects a real -1.
        QTest::addColumn<int>("expected"); // -1: the read fails
        QTest::newRow("integer") << QByteArray("3") << 3;
        QTest::newRow("real truncated") << QByteArray("3.9") << 3;
        // The fraction is dropped, so -2.5 gives -2; rounding down would give -3.
        QTest::newRow("negative real toward zero") << QByteArray("-2.5") << -2;
        QTest::newRow("text") << QByteArray(R"j("3")j") << -1;
        QTest::newRow("boolean") << QByteArray("true") << -1;
        // A value that doesn't fit an int fails and is not cut down to something that fits.
        QTest::newRow("out of range") << QByteArray("1e12") << -1;
    }

    void numbersAreTruncatedButNeverReadFromText()
    {
        QFETCH(QByteArray, estado);
        QFETCH(int, expected);
        const Json json = withKey(jsonOf(R"j({"id": "n", "sesionId": "s"})j"), "estado", estado);
        if (expected == -1)
            QVERIFY(readFails([&] { NotaClinicaDto::fromJson(json); }));
        else
            QCOMPARE(NotaClinicaDto::fromJson(json).estado(), expected);
    }

    void aValueOfTheWrongKindFailsTheWholeNote_data()
    {
        QTest::addColumn<QByteArray>("path"); // key, or parent.key
        QTest::addColumn<QByteArray>("value");
        // A null counts as missing for a required text, so the note fails.
        QTest::newRow("required text missing") << QByteArray("sesionId") << QByteArray("null");
        QTest::newRow("text as number") << QByteArray("marcoNombre") << QByteArray("5");
        QTest::newRow("bool as text") << QByteArray("editadaPorTerapeuta") << QByteArray(R"j("true")j");
        QTest::newRow("date not a date") << QByteArray("generadaEn") << QByteArray(R"j("ayer")j");
        QTest::newRow("record as text") << QByteArray("contenido") << QByteArray(R"j("nota")j");
        QTest::newRow("list element not an object") << QByteArray("imagenes") << QByteArray(R"j(["i1"])j");
        QTest::newRow("list as object") << QByteArray("sugerencias") << QByteArray("{}");
        // The id alone is not enough for a correction: without turnoOrden the read fails.
        QTest::newRow("correction without turn") << QByteArray("correcciones")
                                                << QByteArray(R"j([{"id": "c1"}])j");
        QTest::newRow("suggestion without id") << QByteArray("sugerencias") << QByteArray(R"j([{"orden": 1}])j");
        // temasClave is a list of texts, so the number 1 is the element of the wrong kind.
        QTest::newRow("int list with text") << QByteArray("contenido.temasClave") << QByteArray("[1]");
        // The fault lies inside a section, inside the content, and still has to fail the whole
        // note.
        QTest::newRow("nested section body as number") << QByteArray("contenido.secciones")
                                                       << QByteArray(R"j([{"cuerpo": 1}])j");
        QTest::newRow("hypothesis turns as text") << QByteArray("contenido.hipotesisClinicas")
                                                  << QByteArray(R"j([{"turnos": ["2"]}])j");
        QTest::newRow("stage as text") << QByteArray("etapas.lectura") << QByteArray(R"j("2")j");
        // id and turnoOrden are present, so the confidence is the one thing left that can fail.
        QTest::newRow("confidence as text") << QByteArray("correcciones")
                                            << QByteArray(R"j([{"id": "c", "turnoOrden": 1, "confianza": "alta"}])j");
    }

    void aValueOfTheWrongKindFailsTheWholeNote()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, value);
        Json json = jsonOf(kFullNote);
        // The unchanged note has to read first. Otherwise a fault in kFullNote would make every
        // case pass for the wrong reason.
        QVERIFY(!readFails([&] { NotaClinicaDto::fromJson(json); }));
        // A path has one or two parts. For "etapas.lectura" the parent object is taken out, given
        // the new value, and put back under "etapas". A third part would be ignored.
        const QList<QByteArray> parts = path.split('.');
        if (parts.size() == 1)
            json = withKey(json, parts[0], value);
        else
            json[parts[0].toStdString()] = withKey(json[parts[0].toStdString()], parts[1], value);
        QVERIFY(readFails([&] { NotaClinicaDto::fromJson(json); }));
    }

    void versionsReadAndWriteTheirOwnKeys()
    {
        // Holds a key the record doesn't know, which is passed over on reading and is missing from
        // the keys written below.
        const NotaVersionDto version = NotaVersionDto::fromJson(jsonOf(R"j({
          "id": "v1", "numeroVersion": 1, "estado": 3, "estiloNota": 1, "enfoqueTerapeutico": 2,
          "marcoTerapeuticoId": null, "contenido": {"resumen": "antes"}, "creadaEn": "2026-01-01T08:00:00Z",
          "razonamientoPasos": [{"orden": 2}], "ignorada": true})j"));
        QCOMPARE(version.contenido()->resumen(), QString("antes"));
        // A step given by its order alone is enough to read.
        QCOMPARE(version.razonamientoPasos()[0].orden(), 2);
        QVERIFY(!version.generadaEn());
        // marcoNombre and generadaEn were not in the input but are written all the same, in their
        // fixed places.
        QCOMPARE(keysOf(version.toJson()),
                 (QStringList{"id", "numeroVersion", "estado", "estiloNota", "enfoqueTerapeutico", "marcoTerapeuticoId",
                              "marcoNombre", "contenido", "creadaEn", "generadaEn", "razonamientoPasos"}));
        QCOMPARE(NotaVersionDto::fromJson(version.toJson()), version);
        // The version number alone does not make a version.
        QVERIFY(readFails([] { NotaVersionDto::fromJson(jsonOf(R"j({"numeroVersion": 1})j")); }));
    }

    void equalNotesHashAlikeAndOneChangedElementMakesThemDiffer_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("value");
        // The rows repeat the other values of kFullNote, so one leaf differs and nothing else.
        // Here it is the body, with codigo and titulo as they were.
        QTest::newRow("a section body") << QByteArray("contenido.secciones")
                                        << QByteArray(R"j([{"codigo": "B", "titulo": "Conducta", "cuerpo": "otro"}])j");
        // The second turn goes from 5 to 6: a change in a list of numbers, within a list of
        // records, within the content.
        QTest::newRow("a turn order") << QByteArray("contenido.hipotesisClinicas")
                                      << QByteArray(R"j([{"hipotesis": "Ansiedad anticipatoria", "evidencia": "Relata insomnio", "turnos": [2, 6]}])j");
        QTest::newRow("a vote") << QByteArray("sugerencias")
                                << QByteArray(R"j([{"id": "g1", "orden": 1, "texto": "Comparar con la sesión 2", "sesionReferidaId": "s0", "numeroSesion": 2, "turnos": [3], "voto": 0}])j");
        QTest::newRow("an image") << QByteArray("imagenes") << QByteArray(R"j([{"id": "i2", "url": "api.example/img/i1"}])j");
        // The stage goes from 0 to 1, a change in a nested record that is not part of any list.
        QTest::newRow("a stage") << QByteArray("etapas.revision") << QByteArray("1");
    }

    void equalNotesHashAlikeAndOneChangedElementMakesThemDiffer()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, value);
        // Read twice from the text, so equality has to compare the contents of two separate
        // records.
        const NotaClinicaDto first = NotaClinicaDto::fromJson(jsonOf(kFullNote));
        const NotaClinicaDto second = NotaClinicaDto::fromJson(jsonOf(kFullNote));
        QCOMPARE(first, second);
        QCOMPARE(first.hash(), second.hash());
        QCOMPARE(qHash(first), qHash(second));

        Json changed = jsonOf(kFullNote);
        const QList<QByteArray> parts = path.split('.');
        if (parts.size() == 1)
            changed = withKey(changed, parts[0], value);
        else
            changed[parts[0].toStdString()] = withKey(changed[parts[0].toStdString()], parts[1], value);
        const NotaClinicaDto other = NotaClinicaDto::fromJson(changed);
        QVERIFY(other != first);
        // Different notes may share a hash by the rules of hashing, but a hash that left out the
        // changed part would be equal here every time. A field added to equality should therefore
        // be added to the hash too.
        QVERIFY(other.hash() != first.hash());
    }

    void copiesReplaceOneFieldAndNoneClears()
    {
        const NotaClinicaDto nota = NotaClinicaDto::fromJson(jsonOf(kFullNote));
        // Each call gives a new note, so the calls can be chained and `nota` stays as it was read.
        const NotaClinicaDto failed = nota.withEstado(5).withError(QStringLiteral("sin audio"));
        QCOMPARE(failed.estado(), 5);
        QVERIFY(failed.isFailed());
        QCOMPARE(failed.error(), std::optional<QString>("sin audio"));
        // Putting both old values back gives a note equal to the first, which shows that neither
        // call touched another field.
        QCOMPARE(failed.withEstado(4).withError(QStringLiteral("e")), nota);
        // An explicit none clears the field. Keeping a value means not calling its method.
        QVERIFY(!nota.withError(std::nullopt).error());
        QVERIFY(!nota.withContenido(std::nullopt).contenido());

        // An edit goes from the inside out: a section with its new body, a content with the new
        // list, then the note. The list is replaced as a whole, so sections left out of it would
        // be gone; kFullNote has just this one.
        const ContenidoNotaDto edited = nota.contenido()->withSecciones(
            {nota.contenido()->secciones()[0].withCuerpo(QStringLiteral("Nuevo cuerpo"))});
        const NotaClinicaDto saved = nota.withContenido(edited);
        QCOMPARE(saved.contenido()->secciones()[0].cuerpo(), QString("Nuevo cuerpo"));
        QCOMPARE(saved.contenido()->secciones()[0].titulo(), QString("Conducta"));
        QCOMPARE(saved.contenido()->resumen(), nota.contenido()->resumen());
        // The generated content stays as it was when the edited one is replaced, so the two can be
        // told apart after an edit.
        QCOMPARE(saved.contenidoGenerado(), nota.contenidoGenerado());
    }

    void aPlaceholderNoteBelongsToItsSessionOnly()
    {
        // The note has an empty id and the session's own id. With its state at 0 it counts as
        // being generated, before any content exists.
        const NotaClinicaDto placeholder = NotaClinicaDto::placeholder(QStringLiteral("s9"));
        QCOMPARE(placeholder.id(), QString());
        QCOMPARE(placeholder.sesionId(), QString("s9"));
        QCOMPARE(placeholder.estado(), 0);
        QVERIFY(placeholder.isGenerating());
        QCOMPARE(placeholder.etapas().duracionEstimadaMs(), 60000);
        QVERIFY(!placeholder.contenido() && placeholder.correcciones().isEmpty());
    }

    void theTextFormNamesEveryFieldInOrder()
    {
        const NotaImagenDto image = NotaImagenDto::fromJson(jsonOf(R"j({"id": "i1"})j"));
        // An empty text prints as nothing after its name, unlike an absent value, which prints as
        // null.
        QCOMPARE(image.toString(), QString("NotaImagenDto(id: i1, url: )"));
        const QString text = NotaClinicaDto::fromJson(jsonOf(R"j({"id": "n", "sesionId": "s"})j")).toString();
        // Checked in pieces: the start fixes the order of the first fields, the end fixes the last
        // one, and the middle shows a nested record printed in its own form.
        QVERIFY(text.startsWith(QStringLiteral("NotaClinicaDto(id: n, sesionId: s, estado: 0, estiloNota: 0,")));
        QVERIFY(text.contains(QStringLiteral("contenido: null")));
        QVERIFY(text.contains(QStringLiteral("etapas: EtapasNotaDto(lectura: 0,")));
        QVERIFY(text.endsWith(QStringLiteral("imagenes: [])")));
    }

    void assistantAnswersReadTheirSources()
    {
        // The state comes as 1.0 and has to read as the integer 1. conversacionId is left out,
        // which gives an empty text and not a failure.
        const MensajeConsultaDto mensaje = MensajeConsultaDto::fromJson(jsonOf(R"j({
          "id": "m1", "rol": 1, "texto": "Según la sesión 3…", "estado": 1.0,
          "fuentes": [{"sesionId": "s3", "numeroSesion": 3, "etiqueta": "Sesión 3", "fuente": 0, "turnoDesde": 4}]})j"));
        QCOMPARE(mensaje.conversacionId(), QString(""));
        QCOMPARE(mensaje.estado(), 1);
        QCOMPARE(mensaje.fuentes()[0].turnoDesde(), std::optional<int>(4));
        // The source gives a first turn but no last one, so the missing end stays none and is not
        // filled in from the start.
        QCOMPARE(mensaje.fuentes()[0].turnoHasta(), std::nullopt);
        QCOMPARE(MensajeConsultaDto::fromJson(mensaje.toJson()), mensaje);
        // The texto key is missing here, and unlike conversacionId it has no default.
        QVERIFY(readFails([] { MensajeConsultaDto::fromJson(jsonOf(R"j({"id": "m", "rol": 1, "estado": 0})j")); }));
        // The message itself is complete; the source, with nothing but its session, is what fails,
        // and it takes the whole message with it.
        QVERIFY(readFails([] {
            MensajeConsultaDto::fromJson(jsonOf(R"j({"id": "m", "rol": 1, "texto": "t", "estado": 0, "fuentes": [{"sesionId": "s"}]})j"));
        }));
    }
};

// The records need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestNoteRecords)
#include "test_note_records.moc"
