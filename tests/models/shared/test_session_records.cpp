/*
 * Checks how six session and transcript record types are read from JSON, written back, compared,
 * hashed, copied and printed. Most tests start from a complete fixture object, change one key,
 * pass it through fromJson and compare either the typed getters or the text that toJson yields.
 * The generic tests look a record up by name in kinds(), so the names in their data rows must
 * match the names registered there. Fixtures are built anew for each use and the shared tables are
 * constant, so the tests don't depend on running in a particular order.
 */
#include "models/notes/estado_transcripcion_dto.h"
#include "models/recording/grabacion_config_dto.h"
#include "models/shared/sesion_dto.h"
#include "models/shared/tramo_dto.h"
#include "models/shared/transcripcion_dto.h"
#include "models/shared/turno_dto.h"

#include "support/record_json.h"
#include "support/record_tables.h"

#include <QSet>
#include <QTest>

#include <functional>

using core::Json;
using core::JsonFormatError;
using core::JsonTypeError;
using models::EstadoTramo;
using models::EstadoTranscripcion;
using models::EstadoTranscripcionDto;
using models::GrabacionConfigDto;
using models::RolTurno;
using models::SesionDto;
using models::TramoDto;
using models::TranscripcionDto;
using models::TurnoDto;
using testing_support::addWrongValueColumns;
using testing_support::addWrongValueRows;
using testing_support::expectEqualityFollowsEveryKey;
using testing_support::expectWrongValueFails;
using testing_support::recordKind;
using testing_support::RecordKinds;
using testing_support::Compared;
using testing_support::expectTypeErrorAt;
using testing_support::jsonOf;
using testing_support::variedObject;
using testing_support::WrongValueRow;
using testing_support::keysOf;
using testing_support::textOf;
using testing_support::withKey;
using testing_support::withoutKey;

namespace {

// Every record in its canonical written form, each key present.
const QByteArray kFullSesion = R"({
    "id": "ses-1", "terapeutaId": "ter-1", "reservationId": "res-1", "pacienteId": "pac-1",
    "pacienteNombre": "Lucía Fernández", "titulo": "Duelo y trabajo", "resumen": "Habló de su padre.",
    "hitos": ["Primer registro del duelo", "Acuerdo de tarea"], "esPrueba": true, "esArchivo": true,
    "estadoTranscripcion": 3, "grabacionIniciadaEn": "2025-03-10T13:00:00.000Z",
    "grabacionFinalizadaEn": "2025-03-10T13:49:30.250Z", "duracionGrabadaSeg": 2970, "totalTramos": 50,
    "numeroSesion": 7, "cerradaAutomaticamente": true})";

// The optional fields here hold something other than their defaults: rolIa is 2 rather than null
// and rolCorregido is true rather than false. A reader that dropped either key would therefore
// write a different text. rol and rolIa also differ from each other, so mixing the two up would
// show.
const QByteArray kFullTurno = R"({"orden": 3, "rol": 1, "rolIa": 2, "rolCorregido": true, "hablante": "h0",
    "inicioMs": 61500, "finMs": 64000, "texto": "¿Cómo estuvo la semana?"})";

// The counterpart to kFullTurno: it holds null and false in the optional fields, and starts at
// 64100, after the first turn ends at 64000.
const QByteArray kSecondTurno = R"({"orden": 4, "rol": 2, "rolIa": null, "rolCorregido": false, "hablante": "h1",
    "inicioMs": 64100, "finMs": 70000, "texto": "Difícil."})";

// Parses a new object on each call, so a caller may alter the result without affecting other
// tests.
Json fullTramo()
{
    Json tramo = jsonOf(R"({"indice": 1, "estado": 2, "texto": "¿Cómo estuvo la semana? Difícil.",
        "inicioSeg": 55, "finSeg": 120, "turnos": []})");
    // The order of these two appends matters: tests expect index 0 to be the turn with orden 3 and
    // index 1 the one with orden 4.
    tramo["turnos"].push_back(jsonOf(kFullTurno));
    tramo["turnos"].push_back(jsonOf(kSecondTurno));
    return tramo;
}

// The same two turns appear twice, once inside the single tramo and once in the top-level list. A
// test can thus alter the top-level list while the nested one stays as it was.
Json fullTranscripcion()
{
    Json transcripcion = jsonOf(R"({"estado": 2, "textoCompleto": "¿Cómo estuvo la semana? Difícil.",
        "tramos": [], "turnos": []})");
    transcripcion["tramos"].push_back(fullTramo());
    transcripcion["turnos"].push_back(jsonOf(kFullTurno));
    transcripcion["turnos"].push_back(jsonOf(kSecondTurno));
    return transcripcion;
}

// Each number differs from the others, so a reader that swapped two of these keys would fail the
// round trip.
const QByteArray kFullEstado = R"({"estado": 1, "tramosListos": 12, "totalTramos": 50})";
const QByteArray kFullConfig = R"({"tramoSegundos": 60, "solapamientoSegundos": 5})";

// Every record kind this file reads, by name.
const RecordKinds &kinds()
{
    // Built on the first call and kept for the rest of the run. The entries hold functions rather
    // than finished objects, so each request for a full object parses a fresh one. A new record
    // kind has to be added here before a data row can name it.
    static const RecordKinds all{
        recordKind<SesionDto>("SesionDto", [] { return jsonOf(kFullSesion); }),
        recordKind<TranscripcionDto>("TranscripcionDto", [] { return fullTranscripcion(); }),
        recordKind<TramoDto>("TramoDto", [] { return fullTramo(); }),
        recordKind<TurnoDto>("TurnoDto", [] { return jsonOf(kFullTurno); }),
        recordKind<EstadoTranscripcionDto>("EstadoTranscripcionDto", [] { return jsonOf(kFullEstado); }),
        recordKind<GrabacionConfigDto>("GrabacionConfigDto", [] { return jsonOf(kFullConfig); })};
    return all;
}

// `record` must be one of the names registered in kinds().
Json fullObject(const QByteArray &record)
{
    return kinds()[record].full();
}

// Reads `object` as `record` and writes it back.
Json roundTrip(const QByteArray &record, const Json &object)
{
    // The object passes through the typed record on the way, so the result shows filled-in
    // defaults and dropped fractions instead of the input as it was given.
    return kinds()[record].roundTrip(object);
}

// Serves two tests: as the expected order of written keys, and as the list of keys compared after
// a single-field copy. A field left out here would go unchecked in the copy test.
const QStringList kTurnoKeys = {"orden", "rol", "rolIa", "rolCorregido", "hablante", "inicioMs", "finMs", "texto"};

// Pairs one with-method with the JSON key it is expected to change. `key` must be spelled as in
// kTurnoKeys, because the copy test compares the two by text.
struct TurnoReplacement {
    const char *key;
    std::function<TurnoDto(const TurnoDto &)> apply;
};

// Each replacement must differ from the value in kFullTurno, or the copy would equal the original
// and the test would fail. For example orden goes from 3 to 40, and inicioMs from 61500 to 121500.
// That start lies past the unchanged finMs of 64000, so the row also needs withInicioMs to leave
// finMs alone and accept such a pair.
const QList<TurnoReplacement> &turnoReplacements()
{
    static const QList<TurnoReplacement> table = {
        {"orden", [](const TurnoDto &t) { return t.withOrden(40); }},
        {"rol", [](const TurnoDto &t) { return t.withRol(RolTurno::paciente); }},
        {"rolIa", [](const TurnoDto &t) { return t.withRolIa(std::nullopt); }},
        {"rolCorregido", [](const TurnoDto &t) { return t.withRolCorregido(false); }},
        {"hablante", [](const TurnoDto &t) { return t.withHablante("h2"); }},
        {"inicioMs", [](const TurnoDto &t) { return t.withInicioMs(t.inicioMs() + 60000); }},
        {"finMs", [](const TurnoDto &t) { return t.withFinMs(t.finMs() + 60000); }},
        {"texto", [](const TurnoDto &t) { return t.withTexto("Bien."); }},
    };
    return table;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data isn't a test itself: it fills a
// table, and the slot of the same name without the suffix then runs once per row, reading its
// columns with QFETCH. Column names and types must therefore agree between the two.
class TestSessionRecords : public QObject
{
    Q_OBJECT

private slots:
    // The key lists are written out by hand instead of being taken from the fixtures, so a key
    // lost from both a fixture and its writer would still be noticed. The order within each list
    // counts too.
    void roundTripKeepsEveryKeyInOrder_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("session") << QByteArray("SesionDto")
                                 << QStringList{"id", "terapeutaId", "reservationId", "pacienteId", "pacienteNombre",
                                                "titulo", "resumen", "hitos", "esPrueba", "esArchivo",
                                                "estadoTranscripcion", "grabacionIniciadaEn", "grabacionFinalizadaEn",
                                                "duracionGrabadaSeg", "totalTramos", "numeroSesion",
                                                "cerradaAutomaticamente"};
        QTest::newRow("transcript") << QByteArray("TranscripcionDto")
                                    << QStringList{"estado", "textoCompleto", "tramos", "turnos"};
        QTest::newRow("tramo") << QByteArray("TramoDto")
                               << QStringList{"indice", "estado", "texto", "inicioSeg", "finSeg", "turnos"};
        QTest::newRow("turn") << QByteArray("TurnoDto") << kTurnoKeys;
        QTest::newRow("progress") << QByteArray("EstadoTranscripcionDto")
                                  << QStringList{"estado", "tramosListos", "totalTramos"};
        QTest::newRow("segmentation") << QByteArray("GrabacionConfigDto")
                                      << QStringList{"tramoSegundos", "solapamientoSegundos"};
    }

    // Compares the written object in three ways: its keys against the expected list, its text
    // against the input, and finally both through the record kind's own comparison.
    void roundTripKeepsEveryKeyInOrder()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, keys);
        const Json input = fullObject(record);
        const Json written = roundTrip(record, input);
        QCOMPARE(keysOf(written), keys);
        // Text equality only works because the fixtures already use the form the writer produces,
        // such as times with three fraction digits and a Z. A fixture with "13:00:00Z" would fail
        // here although the instant is the same.
        QCOMPARE(textOf(written), textOf(input));
        QVERIFY(kinds()[record].compare(written, input).equal);
    }

    // id and terapeutaId are the two keys a session can't do without. The rest fall into two
    // groups: optional values that stay absent, and lists, flags and the state, which take a
    // default.
    void aSessionWithOnlyItsIdsReadsWithTheDefaults()
    {
        const SesionDto s = SesionDto::fromJson(jsonOf(R"({"id": "ses-1", "terapeutaId": "ter-1"})"));
        QCOMPARE(s.id(), QString("ses-1"));
        QCOMPARE(s.terapeutaId(), QString("ter-1"));
        QVERIFY(s.hitos().isEmpty());
        QVERIFY(!s.esPrueba() && !s.esArchivo() && !s.cerradaAutomaticamente());
        // The default state has code 0, as the written text below shows, so a session without this
        // key looks the same as one that sent 0.
        QCOMPARE(s.estadoTranscripcion(), EstadoTranscripcion::grabando);
        QVERIFY(!s.reservationId() && !s.pacienteId() && !s.pacienteNombre() && !s.titulo() && !s.resumen());
        QVERIFY(!s.grabacionIniciadaEn() && !s.grabacionFinalizadaEn());
        QVERIFY(!s.duracionGrabadaSeg() && !s.totalTramos() && !s.numeroSesion());
        // Absent values are written as explicit nulls, not left out, so the output has all
        // seventeen keys however little was read. The exact text also fixes the key order.
        QCOMPARE(textOf(s.toJson()),
                 QByteArray(R"({"id":"ses-1","terapeutaId":"ter-1","reservationId":null,"pacienteId":null,)"
                            R"("pacienteNombre":null,"titulo":null,"resumen":null,"hitos":[],"esPrueba":false,)"
                            R"("esArchivo":false,"estadoTranscripcion":0,"grabacionIniciadaEn":null,)"
                            R"("grabacionFinalizadaEn":null,"duracionGrabadaSeg":null,"totalTramos":null,)"
                            R"("numeroSesion":null,"cerradaAutomaticamente":false})"));
    }

    // Only estado is required. A missing textoCompleto becomes an empty string and not an absent
    // value, so here it is written as "" where a tramo's missing texto is written as null.
    void aTranscriptWithOnlyItsStateIsEmpty()
    {
        const TranscripcionDto t = TranscripcionDto::fromJson(jsonOf(R"({"estado": 0})"));
        QCOMPARE(t.textoCompleto(), QString(""));
        QVERIFY(t.tramos().isEmpty() && t.turnos().isEmpty());
        QCOMPARE(textOf(t.toJson()), QByteArray(R"({"estado":0,"textoCompleto":"","tramos":[],"turnos":[]})"));
        const TranscripcionDto nulls =
            TranscripcionDto::fromJson(jsonOf(R"({"estado": 0, "textoCompleto": null, "tramos": null, "turnos": null})"));
        // A null and a missing key must lead to equal records, so nothing downstream can tell
        // which of the two was received.
        QCOMPARE(nulls, t);
    }

    // Each row changes one key of a full record and gives the text expected for that key
    // afterwards. The expected text is null where the field is optional, and [], false or 0 where
    // a default steps in.
    void optionalValuesStayAbsentAndDefaultsFillTheRest_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText"); // "" removes the key
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("duration missing stays absent") << QByteArray("SesionDto") << QByteArray("duracionGrabadaSeg")
                                                       << QByteArray() << QByteArray("null");
        // Zero is a real duration and must not be taken for an absent one. Treating 0 as "no
        // value" would write null here.
        QTest::newRow("duration 0 is kept") << QByteArray("SesionDto") << QByteArray("duracionGrabadaSeg")
                                            << QByteArray("0") << QByteArray("0");
        QTest::newRow("hitos null are empty") << QByteArray("SesionDto") << QByteArray("hitos") << QByteArray("null")
                                              << QByteArray("[]");
        QTest::newRow("esPrueba null is false") << QByteArray("SesionDto") << QByteArray("esPrueba")
                                                << QByteArray("null") << QByteArray("false");
        // A session accepts a null state and falls back to code 0, whereas TranscripcionDto
        // refuses a null estado, as the wrong-kind rows show.
        QTest::newRow("state null is recording") << QByteArray("SesionDto") << QByteArray("estadoTranscripcion")
                                                 << QByteArray("null") << QByteArray("0");
        QTest::newRow("finished null stays open") << QByteArray("SesionDto") << QByteArray("grabacionFinalizadaEn")
                                                  << QByteArray("null") << QByteArray("null");
        QTest::newRow("turn without rolIa") << QByteArray("TurnoDto") << QByteArray("rolIa") << QByteArray()
                                            << QByteArray("null");
        QTest::newRow("turn without rolCorregido") << QByteArray("TurnoDto") << QByteArray("rolCorregido")
                                                   << QByteArray() << QByteArray("false");
        // The value is the two quote characters, which set the key to an empty string; an empty
        // QByteArray would remove the key. A turn's texto may be empty but neither null nor
        // missing.
        QTest::newRow("turn with an empty text") << QByteArray("TurnoDto") << QByteArray("texto")
                                                 << QByteArray(R"("")") << QByteArray(R"("")");
        QTest::newRow("tramo without text") << QByteArray("TramoDto") << QByteArray("texto") << QByteArray()
                                            << QByteArray("null");
        QTest::newRow("tramo without turns") << QByteArray("TramoDto") << QByteArray("turnos") << QByteArray()
                                             << QByteArray("[]");
        // A total that is null must stay null and not turn into 0, which would read as a recording
        // with no tramos.
        QTest::newRow("total not known yet") << QByteArray("EstadoTranscripcionDto") << QByteArray("totalTramos")
                                             << QByteArray("null") << QByteArray("null");
    }

    // The other keys keep their fixture values, so a difference in the result can only come from
    // the key under test.
    void optionalValuesStayAbsentAndDefaultsFillTheRest()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QByteArray, written);
        const Json object = variedObject(fullObject(record), key, valueText);
        QCOMPARE(textOf(roundTrip(record, object).at(key.toStdString())), written);
    }

    // Numbers with a fraction are accepted for integer fields and cut, not rounded: 59.9 gives 59
    // where rounding would give 60. A number inside a string is still refused, as the wrong-kind
    // rows show.
    void integersAreTruncatedTowardZero_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("numeroSesion 7.0") << QByteArray("SesionDto") << QByteArray("numeroSesion") << QByteArray("7.0")
                                          << QByteArray("7");
        QTest::newRow("duration 59.9") << QByteArray("SesionDto") << QByteArray("duracionGrabadaSeg")
                                       << QByteArray("59.9") << QByteArray("59");
        QTest::newRow("state 3.9") << QByteArray("SesionDto") << QByteArray("estadoTranscripcion") << QByteArray("3.9")
                                   << QByteArray("3");
        QTest::newRow("turn start 1500.7 ms") << QByteArray("TurnoDto") << QByteArray("inicioMs")
                                              << QByteArray("1500.7") << QByteArray("1500");
        // 5400000000 is above 2147483647, the largest signed 32-bit value, so the millisecond
        // fields have to be 64-bit all the way from reading to writing.
        QTest::newRow("long recording in ms") << QByteArray("TurnoDto") << QByteArray("finMs")
                                              << QByteArray("5400000000") << QByteArray("5400000000");
        // The one negative row separates truncation from rounding down: -1.5 becomes -1, while a
        // floor would give -2.
        QTest::newRow("rol -1.5") << QByteArray("TurnoDto") << QByteArray("rol") << QByteArray("-1.5")
                                  << QByteArray("-1");
        QTest::newRow("tramo index 2.5") << QByteArray("TramoDto") << QByteArray("indice") << QByteArray("2.5")
                                         << QByteArray("2");
        QTest::newRow("ready 11.99") << QByteArray("EstadoTranscripcionDto") << QByteArray("tramosListos")
                                     << QByteArray("11.99") << QByteArray("11");
        QTest::newRow("overlap 5.5") << QByteArray("GrabacionConfigDto") << QByteArray("solapamientoSegundos")
                                     << QByteArray("5.5") << QByteArray("5");
    }

    // Reads back only the key that was changed and compares its text, so 7.0 has to be written as
    // 7 with no decimal part.
    void integersAreTruncatedTowardZero()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QByteArray, written);
        QCOMPARE(textOf(roundTrip(record, withKey(fullObject(record), key, valueText)).at(key.toStdString())), written);
    }

    // Each row names a record, a key, a value the reader must refuse, and the path at which the
    // error is expected. Rows with nullptr or "null" appear only for required keys, because
    // optional ones accept null.
    void aValueOfTheWrongKindFailsTheWholeRead_data()
    {
        addWrongValueColumns();

        // Paths lead to the innermost fault, with list positions counted from 0: ["uno", 2] fails
        // at hitos[1]. Where several required keys are absent the first in reading order is
        // reported, so a turn holding only orden fails at rol, not at hablante or texto. In the
        // tramo row without finSeg, the absent texto and turnos are optional and must not be
        // reported instead.
        const QList<WrongValueRow> cases = {
            {"SesionDto", "id", "1", "id"},
            {"SesionDto", "id", nullptr, "id"},
            {"SesionDto", "id", "null", "id"},
            {"SesionDto", "terapeutaId", "true", "terapeutaId"},
            {"SesionDto", "terapeutaId", nullptr, "terapeutaId"},
            {"SesionDto", "terapeutaId", "null", "terapeutaId"},
            {"SesionDto", "reservationId", "2", "reservationId"},
            {"SesionDto", "pacienteId", "[]", "pacienteId"},
            {"SesionDto", "pacienteNombre", "{}", "pacienteNombre"},
            {"SesionDto", "titulo", "false", "titulo"},
            {"SesionDto", "resumen", "0", "resumen"},
            {"SesionDto", "hitos", "\"uno\"", "hitos"},
            {"SesionDto", "hitos", "[\"uno\", 2]", "hitos[1]"},
            {"SesionDto", "hitos", "[null]", "hitos[0]"},
            {"SesionDto", "esPrueba", "1", "esPrueba"},
            {"SesionDto", "esArchivo", "\"false\"", "esArchivo"},
            {"SesionDto", "estadoTranscripcion", "\"3\"", "estadoTranscripcion"},
            {"SesionDto", "grabacionIniciadaEn", "1741611600", "grabacionIniciadaEn"},
            {"SesionDto", "grabacionFinalizadaEn", "{}", "grabacionFinalizadaEn"},
            {"SesionDto", "duracionGrabadaSeg", "\"2970\"", "duracionGrabadaSeg"},
            {"SesionDto", "totalTramos", "true", "totalTramos"},
            {"SesionDto", "numeroSesion", "[7]", "numeroSesion"},
            {"SesionDto", "cerradaAutomaticamente", "0", "cerradaAutomaticamente"},
            {"TranscripcionDto", "estado", nullptr, "estado"},
            {"TranscripcionDto", "estado", "null", "estado"},
            {"TranscripcionDto", "estado", "\"2\"", "estado"},
            {"TranscripcionDto", "textoCompleto", "[]", "textoCompleto"},
            {"TranscripcionDto", "tramos", "{}", "tramos"},
            {"TranscripcionDto", "tramos", "[1]", "tramos[0]"},
            {"TranscripcionDto", "tramos", R"([{"indice": 0, "estado": 2, "inicioSeg": 0}])", "tramos[0].finSeg"},
            {"TranscripcionDto", "tramos",
             R"([{"indice": 0, "estado": 2, "inicioSeg": 0, "finSeg": 60, "turnos": [{"orden": 1}]}])",
             "tramos[0].turnos[0].rol"},
            {"TranscripcionDto", "turnos", "\"h0: hola\"", "turnos"},
            {"TranscripcionDto", "turnos", "[null]", "turnos[0]"},
            {"TramoDto", "indice", nullptr, "indice"},
            {"TramoDto", "indice", "\"1\"", "indice"},
            {"TramoDto", "estado", "null", "estado"},
            {"TramoDto", "estado", "true", "estado"},
            {"TramoDto", "texto", "1", "texto"},
            {"TramoDto", "inicioSeg", nullptr, "inicioSeg"},
            {"TramoDto", "inicioSeg", "\"55\"", "inicioSeg"},
            {"TramoDto", "finSeg", "null", "finSeg"},
            {"TramoDto", "finSeg", "[]", "finSeg"},
            {"TramoDto", "turnos", "true", "turnos"},
            {"TramoDto", "turnos", R"([{"orden": 1, "rol": 1, "hablante": "h0", "inicioMs": 0, "finMs": 1}])",
             "turnos[0].texto"},
            {"TurnoDto", "orden", nullptr, "orden"},
            {"TurnoDto", "orden", "\"3\"", "orden"},
            {"TurnoDto", "rol", "null", "rol"},
            {"TurnoDto", "rol", "true", "rol"},
            {"TurnoDto", "rolIa", "\"2\"", "rolIa"},
            {"TurnoDto", "rolCorregido", "1", "rolCorregido"},
            {"TurnoDto", "hablante", nullptr, "hablante"},
            {"TurnoDto", "hablante", "0", "hablante"},
            {"TurnoDto", "inicioMs", nullptr, "inicioMs"},
            {"TurnoDto", "inicioMs", "\"61500\"", "inicioMs"},
            {"TurnoDto", "finMs", "null", "finMs"},
            {"TurnoDto", "finMs", "false", "finMs"},
            {"TurnoDto", "texto", nullptr, "texto"},
            {"TurnoDto", "texto", "null", "texto"},
            {"TurnoDto", "texto", "[\"a\"]", "texto"},
            {"EstadoTranscripcionDto", "estado", nullptr, "estado"},
            {"EstadoTranscripcionDto", "estado", "\"listo\"", "estado"},
            {"EstadoTranscripcionDto", "tramosListos", "null", "tramosListos"},
            {"EstadoTranscripcionDto", "tramosListos", "true", "tramosListos"},
            {"EstadoTranscripcionDto", "totalTramos", "\"50\"", "totalTramos"},
            {"GrabacionConfigDto", "tramoSegundos", nullptr, "tramoSegundos"},
            {"GrabacionConfigDto", "tramoSegundos", "\"60\"", "tramoSegundos"},
            {"GrabacionConfigDto", "solapamientoSegundos", nullptr, "solapamientoSegundos"},
            {"GrabacionConfigDto", "solapamientoSegundos", "null", "solapamientoSegundos"},
            {"GrabacionConfigDto", "solapamientoSegundos", "{}", "solapamientoSegundos"},
        };
        addWrongValueRows(cases);
    }

    void aValueOfTheWrongKindFailsTheWholeRead()
    {
        // Only the record kinds are passed in; the record, key, value and expected path belong to
        // the current data row.
        expectWrongValueFails(kinds());
    }

    // These values are strings, so they have the right JSON kind and fail only when parsed as
    // times. That is why a format error is expected here, while a number in the same field belongs
    // with the wrong-kind rows. A date without a time of day is refused instead of being read as
    // midnight.
    void unparsableRecordingTimesFail_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText");
        QTest::newRow("words") << QByteArray("grabacionIniciadaEn") << QByteArray(R"("ayer")");
        QTest::newRow("hour 25") << QByteArray("grabacionFinalizadaEn") << QByteArray(R"("2025-03-10T25:00:00Z")");
        QTest::newRow("date only") << QByteArray("grabacionIniciadaEn") << QByteArray(R"("2025-03-10")");
    }

    void unparsableRecordingTimesFail()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        // The macro passes only if JsonFormatError or a class derived from it is thrown. A read
        // that succeeds, or that throws something unrelated, fails the row.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, SesionDto::fromJson(withKey(jsonOf(kFullSesion), key, valueText)));
    }

    // Each text must come out as the same instant, 13:00:00.000 UTC on 10 March 2025, which is
    // also the start time in kFullSesion.
    void recordingTimesAreUtcInstants_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no zone reads as UTC") << QByteArray("2025-03-10T13:00:00");
        QTest::newRow("Z") << QByteArray("2025-03-10T13:00:00Z");
        // 10:00 at three hours behind UTC is 13:00 UTC, so the offset has to be applied and not
        // merely dropped.
        QTest::newRow("offset") << QByteArray("2025-03-10T10:00:00.000-03:00");
        // The fraction is 0.4999 ms, which leaves 0 whole milliseconds. Digits beyond the third
        // must neither cause a failure nor survive into the stored value, or the equality checks
        // would break.
        QTest::newRow("seven fraction digits") << QByteArray("2025-03-10T13:00:00.0004999");
    }

    void recordingTimesAreUtcInstants()
    {
        QFETCH(QByteArray, text);
        const SesionDto s = SesionDto::fromJson(withKey(jsonOf(kFullSesion), "grabacionIniciadaEn", "\"" + text + "\""));
        // The row has just set this key to a string, so the optional must hold a value before it
        // is dereferenced.
        QCOMPARE(*s.grabacionIniciadaEn(), QDateTime(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC));
        // The written form doesn't depend on the form that was read: it is in UTC with three
        // fraction digits and a Z.
        QCOMPARE(textOf(s.toJson().at("grabacionIniciadaEn")), QByteArray(R"("2025-03-10T13:00:00.000Z")"));
        // Equality and hash must depend on the instant and not on the text received, so this
        // session has to match the unmodified fixture in both.
        QCOMPARE(s, SesionDto::fromJson(jsonOf(kFullSesion)));
        QCOMPARE(s.hash(), SesionDto::fromJson(jsonOf(kFullSesion)).hash());
    }

    // Only codes 3 and 4 count as final. Code 5 stands for a state this program doesn't know: it
    // must be accepted and treated as not final, so that a new state is not mistaken for a
    // finished transcript.
    void transcriptionStatesOtherSubsystemsRead_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("final");
        QTest::newRow("0 recording") << 0 << false;
        QTest::newRow("1 transcribing") << 1 << false;
        QTest::newRow("2 joining") << 2 << false;
        QTest::newRow("3 complete") << 3 << true;
        QTest::newRow("4 complete with missing tramos") << 4 << true;
        QTest::newRow("5 unknown") << 5 << false;
    }

    // Puts the same code into a session and into a progress record, because both have to agree on
    // which states are final.
    void transcriptionStatesOtherSubsystemsRead()
    {
        QFETCH(int, code);
        QFETCH(bool, final);
        const QByteArray value = QByteArray::number(code);
        const SesionDto s = SesionDto::fromJson(withKey(jsonOf(kFullSesion), "estadoTranscripcion", value));
        QCOMPARE(s.hasFinalTranscript(), final);
        // The numeric code must survive the enum, including 5, which has no state of its own in
        // these rows. Mapping unknown codes to a default would lose it.
        QCOMPARE(models::codeOf(s.estadoTranscripcion()), code);
        const EstadoTranscripcionDto e = EstadoTranscripcionDto::fromJson(withKey(jsonOf(kFullEstado), "estado", value));
        QCOMPARE(e.isFinal(), final);
        QCOMPARE(textOf(e.toJson().at("estado")), value);
    }

    // Codes 2 and 3 count as held by the server; a failed tramo doesn't, and neither does an
    // unknown code. The numbering is separate from the session's states: 3 is silence here but a
    // complete transcript there.
    void tramoStatesTellWhetherTheServerHoldsTheTramo_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("safe");
        QTest::newRow("0 pending") << 0 << false;
        QTest::newRow("1 processing") << 1 << false;
        QTest::newRow("2 transcribed") << 2 << true;
        QTest::newRow("3 silence") << 3 << true;
        QTest::newRow("4 failed") << 4 << false;
        QTest::newRow("5 unknown is kept") << 5 << false;
    }

    void tramoStatesTellWhetherTheServerHoldsTheTramo()
    {
        QFETCH(int, code);
        QFETCH(bool, safe);
        const TramoDto t = TramoDto::fromJson(withKey(fullTramo(), "estado", QByteArray::number(code)));
        QCOMPARE(t.isSafeOnServer(), safe);
        QCOMPARE(models::codeOf(t.estado()), code);
        // An unknown code is written back unchanged, so reading and saving a tramo doesn't alter a
        // state this program can't interpret.
        QCOMPARE(textOf(t.toJson().at("estado")), QByteArray::number(code));
    }

    // Any code other than 1 and 2 is expected to be unassigned; the rows try 0, 3 and -1. No code
    // is refused for being out of range.
    void turnRolesAreTherapistPatientOrUnassigned_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("unassigned");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("1 therapist") << 1 << false;
        QTest::newRow("2 patient") << 2 << false;
        QTest::newRow("3") << 3 << true;
        QTest::newRow("-1") << -1 << true;
    }

    void turnRolesAreTherapistPatientOrUnassigned()
    {
        QFETCH(int, code);
        QFETCH(bool, unassigned);
        const TurnoDto t = TurnoDto::fromJson(withKey(jsonOf(kFullTurno), "rol", QByteArray::number(code)));
        QCOMPARE(t.isUnassigned(), unassigned);
        // Both comparisons are checked in each direction: code 1 must match terapeuta and not
        // paciente, and for 0, 3 or -1 both must be false.
        QCOMPARE(t.rol() == RolTurno::terapeuta, code == 1);
        QCOMPARE(t.rol() == RolTurno::paciente, code == 2);
    }

    // Each row gives one key a value that differs from the fixture's, and together the rows reach
    // every key of the six records. A field added to a record needs a row here, or equality could
    // ignore it unnoticed.
    void equalityCoversEveryFieldAndHashesFollowIt_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("otherValue");
        // Some values are close to the original on purpose. hitos appears once with its entries
        // swapped and once with one entry fewer, so both order and length must count. The start
        // time moves by a single millisecond, and titulo becomes an empty string, not null.
        const QList<std::tuple<const char *, const char *, const char *>> changes = {
            {"SesionDto", "id", R"("ses-2")"},
            {"SesionDto", "terapeutaId", R"("ter-2")"},
            {"SesionDto", "reservationId", "null"},
            {"SesionDto", "pacienteId", R"("pac-2")"},
            {"SesionDto", "pacienteNombre", "null"},
            {"SesionDto", "titulo", R"("")"},
            {"SesionDto", "resumen", R"("Otra cosa.")"},
            {"SesionDto", "hitos", R"(["Acuerdo de tarea", "Primer registro del duelo"])"},
            {"SesionDto", "hitos", R"(["Primer registro del duelo"])"},
            {"SesionDto", "esPrueba", "false"},
            {"SesionDto", "esArchivo", "false"},
            {"SesionDto", "estadoTranscripcion", "4"},
            {"SesionDto", "grabacionIniciadaEn", R"("2025-03-10T13:00:00.001Z")"},
            {"SesionDto", "grabacionFinalizadaEn", "null"},
            {"SesionDto", "duracionGrabadaSeg", "null"},
            {"SesionDto", "totalTramos", "49"},
            {"SesionDto", "numeroSesion", "8"},
            {"SesionDto", "cerradaAutomaticamente", "false"},
            {"TranscripcionDto", "estado", "3"},
            {"TranscripcionDto", "textoCompleto", R"("")"},
            {"TranscripcionDto", "tramos", "[]"},
            {"TranscripcionDto", "turnos", "[]"},
            {"TramoDto", "indice", "2"},
            {"TramoDto", "estado", "3"},
            {"TramoDto", "texto", "null"},
            {"TramoDto", "inicioSeg", "56"},
            {"TramoDto", "finSeg", "121"},
            {"TramoDto", "turnos", "[]"},
            {"TurnoDto", "orden", "4"},
            {"TurnoDto", "rol", "2"},
            {"TurnoDto", "rolIa", "null"},
            {"TurnoDto", "rolCorregido", "false"},
            {"TurnoDto", "hablante", R"("h1")"},
            {"TurnoDto", "inicioMs", "61501"},
            {"TurnoDto", "finMs", "64001"},
            {"TurnoDto", "texto", R"("¿Cómo estuvo la semana?.")"},
            {"EstadoTranscripcionDto", "estado", "2"},
            {"EstadoTranscripcionDto", "tramosListos", "13"},
            {"EstadoTranscripcionDto", "totalTramos", "null"},
            {"GrabacionConfigDto", "tramoSegundos", "61"},
            {"GrabacionConfigDto", "solapamientoSegundos", "4"},
        };
        // The value is part of the row name because hitos occurs twice; record and key alone would
        // give two rows the same name.
        for (const auto &[record, key, value] : changes)
            QTest::addRow("%s %s %s", record, key, value) << QByteArray(record) << QByteArray(key) << QByteArray(value);
    }

    void equalityCoversEveryFieldAndHashesFollowIt()
    {
        expectEqualityFollowsEveryKey(kinds());
    }

    // Covers what the single-key rows don't: lists with the same turns in another order.
    void transcriptsWhoseTurnsDifferOnlyInOrderAreNotEqual()
    {
        Json swapped = fullTranscripcion();
        // Swaps only the top-level turns. The copies inside the tramo keep their order, so this
        // swap is the sole difference between the two transcripts.
        std::swap(swapped["turnos"][0], swapped["turnos"][1]);
        const TranscripcionDto a = TranscripcionDto::fromJson(fullTranscripcion());
        const TranscripcionDto b = TranscripcionDto::fromJson(swapped);
        QVERIFY(a != b);
        // Unequal values may share a hash in general. Requiring different ones here makes sure the
        // hash takes order into account; one that merely summed the turns' hashes would fail.
        QVERIFY(a.hash() != b.hash());
        // Three transcripts go in, but the third equals the first, so two remain. This needs
        // equality and hash to agree, since a set looks for duplicates through both.
        QCOMPARE(QSet<TranscripcionDto>({a, b, TranscripcionDto::fromJson(fullTranscripcion())}).size(), 2);
    }

    // The rows carry only an index into the table. That keeps the column a plain int, so the
    // struct with its function doesn't have to be known to Qt's meta-type system.
    void turnCopyWithReplacesExactlyTheGivenField_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < turnoReplacements().size(); ++i)
            QTest::addRow("%s", turnoReplacements()[i].key) << i;
    }

    void turnCopyWithReplacesExactlyTheGivenField()
    {
        QFETCH(int, row);
        const TurnoReplacement &replacement = turnoReplacements()[row];
        const TurnoDto original = TurnoDto::fromJson(jsonOf(kFullTurno));
        const TurnoDto copy = replacement.apply(original);
        QVERIFY(copy != original);
        const Json before = original.toJson();
        const Json after = copy.toJson();
        // The values must match for every key but the replaced one. In the orden row, 3 against 40
        // gives same = false, and the key test is false as well, so the check passes; for the
        // other seven keys both sides must be true.
        for (const QString &key : kTurnoKeys) {
            const bool same = before.at(key.toStdString()) == after.at(key.toStdString());
            QVERIFY2(same == (key != QLatin1String(replacement.key)), qPrintable(key));
        }
        // A with-method must return a new record and leave the one it was called on as it was.
        QCOMPARE(original, TurnoDto::fromJson(jsonOf(kFullTurno)));
    }

    void turnsOfALaterTramoMoveOntoTheRecordingsClock()
    {
        // The live transcript renumbers a tramo's turns after those already
        // shown and shifts them by the tramo's start.
        const TramoDto tramo = TramoDto::fromJson(fullTramo());
        // Ten turns are taken as already shown, so the next one gets number 11. The 55'000 ms
        // below correspond to the fixture's inicioSeg of 55.
        const int shown = 10;
        const qint64 tramoStartMs = 55'000;
        QList<TurnoDto> live;
        // The list size is read before the new turn is appended: the first turn gets 10 + 0 + 1 =
        // 11 and the second 10 + 1 + 1 = 12. Start and end are shifted by the same amount, so a
        // turn's length stays the same.
        for (const TurnoDto &turno : tramo.turnos())
            live << turno.withOrden(shown + int(live.size()) + 1)
                        .withInicioMs(turno.inicioMs() + tramoStartMs)
                        .withFinMs(turno.finMs() + tramoStartMs);
        QCOMPARE(live.size(), 2);
        QCOMPARE(live[0].orden(), 11);
        QCOMPARE(live[1].orden(), 12);
        // 61500 + 55000 = 116500 for the first turn's start, and 70000 + 55000 = 125000 for the
        // second turn's end.
        QCOMPARE(live[0].inicioMs(), 116'500);
        QCOMPARE(live[1].finMs(), 125'000);
        QCOMPARE(live[1].texto(), tramo.turnos()[1].texto());
        // Undoing the three changes must give back the original turn, which shows that role,
        // speaker and text passed through the chain of copies untouched.
        QCOMPARE(live[0].withOrden(3).withInicioMs(61'500).withFinMs(64'000), tramo.turnos()[0]);
    }

    // The defaults exist on two paths, in the Fields struct and in fromJson, and have to agree. If
    // one changes without the other, a record built in code would no longer equal the same record
    // read from JSON.
    void recordsBuiltDirectlyCarryTheSameDefaults()
    {
        QCOMPARE(SesionDto(SesionDto::Fields{.id = "ses-1", .terapeutaId = "ter-1"}),
                 SesionDto::fromJson(jsonOf(R"({"id": "ses-1", "terapeutaId": "ter-1"})")));
        QCOMPARE(TranscripcionDto(TranscripcionDto::Fields{.estado = 1}),
                 TranscripcionDto::fromJson(jsonOf(R"({"estado": 1})")));
    }

    // The text form differs from JSON: strings have no quotes, absent values appear as the word
    // null, enums as their numeric codes, and times in the same form as in the written JSON.
    void textFormNamesTheRecordAndEveryFieldInOrder()
    {
        QCOMPARE(TurnoDto::fromJson(jsonOf(kSecondTurno)).toString(),
                 QString("TurnoDto(orden: 4, rol: 2, rolIa: null, rolCorregido: false, hablante: h1, "
                         "inicioMs: 64100, finMs: 70000, texto: Difícil.)"));
        // totalTramos is left out of the input, yet it must still be printed, as null.
        QCOMPARE(EstadoTranscripcionDto::fromJson(jsonOf(R"({"estado": 2, "tramosListos": 3})")).toString(),
                 QString("EstadoTranscripcionDto(estado: 2, tramosListos: 3, totalTramos: null)"));
        QCOMPARE(GrabacionConfigDto::fromJson(jsonOf(kFullConfig)).toString(),
                 QString("GrabacionConfigDto(tramoSegundos: 60, solapamientoSegundos: 5)"));
        QCOMPARE(SesionDto::fromJson(jsonOf(kFullSesion)).toString(),
                 QString("SesionDto(id: ses-1, terapeutaId: ter-1, reservationId: res-1, pacienteId: pac-1, "
                         "pacienteNombre: Lucía Fernández, titulo: Duelo y trabajo, resumen: Habló de su padre., "
                         "hitos: [Primer registro del duelo, Acuerdo de tarea], esPrueba: true, esArchivo: true, "
                         "estadoTranscripcion: 3, grabacionIniciadaEn: 2025-03-10T13:00:00.000Z, "
                         "grabacionFinalizadaEn: 2025-03-10T13:49:30.250Z, duracionGrabadaSeg: 2970, "
                         "totalTramos: 50, numeroSesion: 7, cerradaAutomaticamente: true)"));
        const QString transcript = TranscripcionDto::fromJson(fullTranscripcion()).toString();
        // Only the beginning and the end of this long text are checked. The beginning shows that a
        // nested tramo is printed in its own text form inside square brackets.
        QVERIFY2(transcript.startsWith("TranscripcionDto(estado: 2, textoCompleto: ¿Cómo estuvo la semana? Difícil., "
                                       "tramos: [TramoDto(indice: 1, estado: 2, "),
                 qPrintable(transcript));
        // The top-level turns come last, so the closing characters end in turn the second
        // TurnoDto, the list and the transcript.
        QVERIFY(transcript.endsWith("turnos: [TurnoDto(orden: 3, rol: 1, rolIa: 2, rolCorregido: true, hablante: h0, "
                                    "inicioMs: 61500, finMs: 64000, texto: ¿Cómo estuvo la semana?), TurnoDto(orden: 4, "
                                    "rol: 2, rolIa: null, rolCorregido: false, hablante: h1, inicioMs: 64100, "
                                    "finMs: 70000, texto: Difícil.)])"));
    }
};

QTEST_GUILESS_MAIN(TestSessionRecords)
#include "test_session_records.moc"
