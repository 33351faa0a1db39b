/*
 * Checks how patient list records, their recent sessions and paged lists are read from JSON,
 * written back, compared, hashed and printed. The constants and small builders at the top give
 * complete sample objects, and most tests change one key of a sample, read it and compare the
 * outcome with a value written out by hand. Tests that serve both patient and recent session rows
 * find the right reader by record name through kinds(). Most tests are pairs, where a slot ending
 * in _data fills a table and its partner runs on a row of it. The clinic time zone is the one
 * piece of outside state a test changes, and that test puts it back.
 */
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/paged_result_dto.h"
#include "models/shared/professional_dto.h"
#include "models/shared/reservation_dto.h"
#include "models/shared/sesion_dto.h"
#include "models/shared/sesion_reciente_dto.h"

#include "time/clinic_time.h"

#include "support/record_json.h"
#include "support/record_tables.h"

#include <QScopeGuard>
#include <QSet>
#include <QTest>

using core::Json;
using core::JsonFormatError;
using core::JsonTypeError;
using models::EnfoqueTerapeutico;
using models::EstiloNota;
using models::PacienteListaDto;
using models::PagedResultDto;
using models::ProfessionalDto;
using models::ReservationDto;
using models::SesionDto;
using models::SesionRecienteDto;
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

// Keys stand in the order the record writes them, and the instant has milliseconds and a Z,
// because the round trip compares text and would fail on another spelling of the same value.
const QByteArray kFullReciente = R"({"id": "ses-7", "numero": 7, "cuando": "2025-03-03T13:00:00.000Z",
    "resumen": "Trabajó el duelo.", "hitos": ["Habló de su padre", "Acordó escribir una carta"]})";

// The sparse counterpart: the summary is null and the key point list is empty, so it shows how
// both look in the text form.
const QByteArray kSecondReciente =
    R"({"id": "ses-6", "numero": 6, "cuando": "2025-02-24T13:00:00.000Z", "resumen": null, "hitos": []})";

// Builds a patient with every key set, in written order and written spelling. The values differ
// from the defaults for a missing key, such as 8 where the default next number is 1, so a key the
// reader passed over would show in the round trip.
Json fullPaciente()
{
    Json paciente = jsonOf(R"({
        "id": "pac-1", "nombre": "Lucía", "apellido": "Fernández", "nombreCompleto": "Lucía Fernández",
        "telefono": "+59899123456", "email": "lucia@example.com", "duracionSesionMinutos": 50,
        "precioSesion": 2500.5, "whatsAppRecordatoriosOptOut": true, "estiloNota": 2,
        "plantillaNotaId": "pl-1", "plantillaNombre": "Mi plantilla", "marcoTerapeuticoId": "mt-1",
        "marcoNombre": "Mi marco", "enfoqueTerapeutico": 3, "ultimaSesionId": "ses-7",
        "ultimaSesionEn": "2025-03-03T13:00:00.000Z", "resumenUltimaSesion": "Trabajó el duelo.",
        "hitosUltimaSesion": ["Habló de su padre"], "enTerapiaDesde": "2024-05-01T00:00:00.000",
        "cantidadSesiones": 7, "ultimaSesionNumero": 7, "sesionesRecientes": [], "sesionesPrevias": 12,
        "modalidadHabitual": 1, "notaGeneral": "## Motivo de consulta\nDuelo.",
        "notaGeneralActualizadaEn": "2025-03-04T10:15:00.500Z", "consentimientoNotas": true,
        "consentimientoNotasEn": "2024-05-01T12:00:00.000Z", "proximaSesionNumero": 8, "tieneCuenta": true})");
    // The order of these two matters: later tests expect ses-7 first and swap index 0 with index
    // 1, so the list needs at least two entries that differ.
    paciente["sesionesRecientes"].push_back(jsonOf(kFullReciente));
    paciente["sesionesRecientes"].push_back(jsonOf(kSecondReciente));
    return paciente;
}

// Holds just the three keys a patient cannot be read without. A missing or null value for one of
// them is an error, as the wrong value rows check.
const QByteArray kMinimalPaciente = R"({"id": "pac-1", "nombre": "Lucía", "nombreCompleto": "Lucía"})";

// Compared as a list, so both the names and their order count. A key added to the record has to go
// in here at its written position and into fullPaciente() at the same place.
const QStringList kPacienteKeys = {
    "id", "nombre", "apellido", "nombreCompleto", "telefono", "email", "duracionSesionMinutos", "precioSesion",
    "whatsAppRecordatoriosOptOut", "estiloNota", "plantillaNotaId", "plantillaNombre", "marcoTerapeuticoId",
    "marcoNombre", "enfoqueTerapeutico", "ultimaSesionId", "ultimaSesionEn", "resumenUltimaSesion",
    "hitosUltimaSesion", "enTerapiaDesde", "cantidadSesiones", "ultimaSesionNumero", "sesionesRecientes",
    "sesionesPrevias", "modalidadHabitual", "notaGeneral", "notaGeneralActualizadaEn", "consentimientoNotas",
    "consentimientoNotasEn", "proximaSesionNumero", "tieneCuenta"};

// Every record kind this file reads, by name.
const RecordKinds &kinds()
{
    // Built on the first call and shared after that. The names are the same strings the rows carry
    // in their record column, so a further record type needs an entry here before a row can use
    // it. The lambdas make a sample object on request.
    static const RecordKinds all{
        recordKind<PacienteListaDto>("PacienteListaDto", [] { return fullPaciente(); }),
        recordKind<SesionRecienteDto>("SesionRecienteDto", [] { return jsonOf(kFullReciente); })};
    return all;
}

// Gives the complete sample for a record name, which lets one test body start from a patient or a
// recent session depending on its row.
Json fullObject(const QByteArray &record)
{
    return kinds()[record].full();
}

// Reads `object` as `record` and writes it back.
Json roundTrip(const QByteArray &record, const Json &object)
{
    return kinds()[record].roundTrip(object);
}

// These four keys are enough for a reservation to be read. Only the id depends on i, so items of a
// page can be told apart and a changed order shows up in comparisons.
Json reservationItem(int i)
{
    Json item = jsonOf(R"({"id": "", "startDate": "2025-03-10T13:00:00Z", "endDate": "2025-03-10T13:50:00Z", "status": 2})");
    item["id"] = "res-" + std::to_string(i);
    return item;
}

// A page of `count` appointments that the server says belong to a list of `total`.
Json reservationPage(int total, int count)
{
    // total and count are independent, as on a real page: 120 and 50 describe the first 50 entries
    // of a longer list.
    Json page = Json::object();
    page["totalCount"] = total;
    // Set before the loop so that a count of 0 yields an empty array. Without it the key would be
    // missing, which the page reader refuses.
    page["items"] = Json::array();
    // A count of 3 gives the ids res-0, res-1 and res-2, so an item's id tells its index.
    for (int i = 0; i < count; ++i)
        page["items"].push_back(reservationItem(i));
    return page;
}

} // namespace

// Qt Test runs the private slots. For a slot with a partner of the same name plus _data, it calls
// the partner first and then the test once for each row. Rename both together, or the test is left
// without the rows that its QFETCH lines read.
class TestPatientRecords : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryKeyInOrder_data()
    {
        // The expected keys are spelled out by hand and not taken from the sample, so an order
        // that is wrong in both the sample and the writer is still caught.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("patient") << QByteArray("PacienteListaDto") << kPacienteKeys;
        QTest::newRow("recent session") << QByteArray("SesionRecienteDto")
                                        << QStringList{"id", "numero", "cuando", "resumen", "hitos"};
    }

    void roundTripKeepsEveryKeyInOrder()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, keys);
        // Reads the full sample and writes it again. The keys are compared first because a
        // mismatch there is easier to read than one in the whole text.
        const Json written = roundTrip(record, fullObject(record));
        QCOMPARE(keysOf(written), keys);
        // Comparing text is stricter than comparing values: 2500.5 written with other digits, or
        // an instant without its milliseconds, would fail here.
        QCOMPARE(textOf(written), textOf(fullObject(record)));
        QVERIFY(kinds()[record].compare(written, fullObject(record)).equal);
    }

    void aPatientWithOnlyTheRequiredKeysReadsWithTheDefaults()
    {
        // Three kinds of default follow: plain fields take an empty text, 0, false or an empty
        // list, the next session number takes 1, and optional fields stay empty.
        const PacienteListaDto p = PacienteListaDto::fromJson(jsonOf(kMinimalPaciente));
        QCOMPARE(p.apellido(), QString(""));
        QCOMPARE(p.estiloNota(), EstiloNota::soap);
        QCOMPARE(p.cantidadSesiones(), 0);
        QCOMPARE(p.sesionesPrevias(), 0);
        // The one count that does not start at 0: a patient without sessions has session 1 ahead.
        QCOMPARE(p.proximaSesionNumero(), 1);
        QVERIFY(!p.whatsAppRecordatoriosOptOut() && !p.consentimientoNotas() && !p.tieneCuenta());
        QVERIFY(p.hitosUltimaSesion().isEmpty() && p.sesionesRecientes().isEmpty());
        // These getters return optionals, so the ! asks whether a value is there and not whether
        // it is zero. A price of 0 would count as present.
        QVERIFY(!p.telefono() && !p.email() && !p.duracionSesionMinutos() && !p.precioSesion());
        QVERIFY(!p.plantillaNotaId() && !p.plantillaNombre() && !p.marcoTerapeuticoId() && !p.marcoNombre());
        QVERIFY(!p.enfoqueTerapeutico() && !p.ultimaSesionId() && !p.ultimaSesionEn() && !p.resumenUltimaSesion());
        QVERIFY(!p.enTerapiaDesde() && !p.ultimaSesionNumero() && !p.modalidadHabitual() && !p.notaGeneral());
        QVERIFY(!p.notaGeneralActualizadaEn() && !p.consentimientoNotasEn());
        // With no usual modality known, the answer is no and not an error.
        QVERIFY(!p.isUsuallyOnline());
        // Absent optionals are written as null and not left out, so even a patient read from three
        // keys is written with the complete key list.
        const Json written = p.toJson();
        QCOMPARE(keysOf(written), kPacienteKeys);
        QCOMPARE(textOf(written),
                 QByteArray(R"({"id":"pac-1","nombre":"Lucía","apellido":"","nombreCompleto":"Lucía","telefono":null,)"
                            R"("email":null,"duracionSesionMinutos":null,"precioSesion":null,)"
                            R"("whatsAppRecordatoriosOptOut":false,"estiloNota":0,"plantillaNotaId":null,)"
                            R"("plantillaNombre":null,"marcoTerapeuticoId":null,"marcoNombre":null,)"
                            R"("enfoqueTerapeutico":null,"ultimaSesionId":null,"ultimaSesionEn":null,)"
                            R"("resumenUltimaSesion":null,"hitosUltimaSesion":[],"enTerapiaDesde":null,)"
                            R"("cantidadSesiones":0,"ultimaSesionNumero":null,"sesionesRecientes":[],)"
                            R"("sesionesPrevias":0,"modalidadHabitual":null,"notaGeneral":null,)"
                            R"("notaGeneralActualizadaEn":null,"consentimientoNotas":false,)"
                            R"("consentimientoNotasEn":null,"proximaSesionNumero":1,"tieneCuenta":false})"));
    }

    void nullMissingAndPresentValues_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText"); // "" leaves the key out
        QTest::addColumn<QByteArray>("written");
        // The default of 1 stands in for null and for a missing key alike, but a 0 that was sent
        // stays 0. A test for zero in place of a test for absence would break the third row.
        QTest::newRow("next number null is 1") << QByteArray("proximaSesionNumero") << QByteArray("null") << QByteArray("1");
        QTest::newRow("next number missing is 1") << QByteArray("proximaSesionNumero") << QByteArray() << QByteArray("1");
        QTest::newRow("next number 0 is kept") << QByteArray("proximaSesionNumero") << QByteArray("0") << QByteArray("0");
        // Absent and 0 must stay apart here, since 0 is a real approach code. Mixing them up would
        // give a patient an approach nobody chose.
        QTest::newRow("approach absent stays absent") << QByteArray("enfoqueTerapeutico") << QByteArray() << QByteArray("null");
        QTest::newRow("approach 0 is integrative") << QByteArray("enfoqueTerapeutico") << QByteArray("0") << QByteArray("0");
        // The price is a floating-point field, so the whole number 4500 is written back as 4500.0.
        QTest::newRow("whole price is a real") << QByteArray("precioSesion") << QByteArray("4500") << QByteArray("4500.0");
        QTest::newRow("price 0 is kept") << QByteArray("precioSesion") << QByteArray("0") << QByteArray("0.0");
        // Whole-number fields accept a fraction and cut it off toward zero: 3.7 becomes 3 where
        // rounding would give 4, and -2.5 becomes -2 where rounding down would give -3.
        QTest::newRow("length 50.0 is 50") << QByteArray("duracionSesionMinutos") << QByteArray("50.0") << QByteArray("50");
        QTest::newRow("sessions 3.7 is 3") << QByteArray("cantidadSesiones") << QByteArray("3.7") << QByteArray("3");
        QTest::newRow("earlier sessions -2.5 is -2") << QByteArray("sesionesPrevias") << QByteArray("-2.5") << QByteArray("-2");
        QTest::newRow("style null is SOAP") << QByteArray("estiloNota") << QByteArray("null") << QByteArray("0");
        // The code 7 comes back as 7 and does not fall back to 0, so reading and writing a record
        // does not lose a style this program has no name for.
        QTest::newRow("unknown style is kept") << QByteArray("estiloNota") << QByteArray("7") << QByteArray("7");
        QTest::newRow("surname null is empty") << QByteArray("apellido") << QByteArray("null") << QByteArray(R"("")");
        QTest::newRow("recent sessions null are none") << QByteArray("sesionesRecientes") << QByteArray("null") << QByteArray("[]");
        QTest::newRow("consent null is false") << QByteArray("consentimientoNotas") << QByteArray("null") << QByteArray("false");
        // A therapy start is a day, so it is written at midnight with no zone. The instants in the
        // next rows are written with a Z.
        QTest::newRow("bare date") << QByteArray("enTerapiaDesde") << QByteArray(R"("2024-05-01")")
                                   << QByteArray(R"("2024-05-01T00:00:00.000")");
        // An instant without a zone is taken as UTC and not as the clinic's time: 13:00 stays
        // 13:00Z and does not become 16:00Z.
        QTest::newRow("zone-less instant is UTC") << QByteArray("ultimaSesionEn") << QByteArray(R"("2025-03-03T13:00:00")")
                                                  << QByteArray(R"("2025-03-03T13:00:00.000Z")");
        // Instants are normalised to UTC on writing: 09:00 at three hours behind UTC is 12:00Z,
        // and the original offset is not kept.
        QTest::newRow("offset instant") << QByteArray("consentimientoNotasEn")
                                        << QByteArray(R"("2024-05-01T09:00:00-03:00")")
                                        << QByteArray(R"("2024-05-01T12:00:00.000Z")");
    }

    void nullMissingAndPresentValues()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QByteArray, written);
        // The base is the full sample, where the key has a value other than the default. If the
        // row removes proximaSesionNumero, which is 8 there, a written 1 can only come from the
        // default.
        const Json object = variedObject(fullPaciente(), key, valueText);
        QCOMPARE(textOf(PacienteListaDto::fromJson(object).toJson().at(key.toStdString())), written);
    }

    // When therapy began: a calendar day as written (bare, or at midnight as
    // the server writes a date), an instant with a time of day by the
    // clinic's date of it.
    void theTherapyStartIsTheWrittenDayOrTheClinicDayOfAnInstant_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QByteArray>("valueText");
        QTest::addColumn<QDate>("expected");
        const QString montevideo = QStringLiteral("America/Montevideo");
        QTest::newRow("bare date") << montevideo << QByteArray(R"("2024-05-01")") << QDate(2024, 5, 1);
        QTest::newRow("written at midnight") << montevideo << QByteArray(R"("2024-05-01T00:00:00.000")")
                                             << QDate(2024, 5, 1);
        // As a point in time this is 21:00 on 30 April in Montevideo, yet 1 May is expected: an
        // exact midnight counts as a written date and is not moved to the clinic's zone.
        QTest::newRow("midnight UTC") << montevideo << QByteArray(R"("2024-05-01T00:00:00Z")") << QDate(2024, 5, 1);
        // Montevideo is three hours behind UTC, so 02:00Z on 1 May is 23:00 on 30 April there. A
        // time of day other than midnight makes the value an instant.
        QTest::newRow("early UTC morning is the clinic's evening before")
            << montevideo << QByteArray(R"("2024-05-01T02:00:00Z")") << QDate(2024, 4, 30);
        // The first moment of 1 May at the clinic, which marks the edge against the row before:
        // 03:00Z less three hours is 00:00.
        QTest::newRow("clinic midnight") << montevideo << QByteArray(R"("2024-05-01T03:00:00Z")") << QDate(2024, 5, 1);
        // In UTC this is already 02:30 on 1 May. Expecting 30 April shows that the day is taken at
        // the clinic and not in UTC.
        QTest::newRow("offset instant") << montevideo << QByteArray(R"("2024-04-30T23:30:00-03:00")")
                                        << QDate(2024, 4, 30);
        // The shift also works forward: Tokyo is nine hours ahead, so 16:00Z on 30 April is 01:00
        // on 1 May.
        QTest::newRow("clinic east of UTC") << QStringLiteral("Asia/Tokyo") << QByteArray(R"("2024-04-30T16:00:00Z")")
                                            << QDate(2024, 5, 1);
    }

    void theTherapyStartIsTheWrittenDayOrTheClinicDayOfAnInstant()
    {
        QFETCH(QString, zone);
        QFETCH(QByteArray, valueText);
        QFETCH(QDate, expected);
        // The zone is a global setting and has to be in place before the record is read, as it
        // decides the day of an instant.
        ClinicTime::setTimeZoneId(zone);
        // A failing QCOMPARE returns from the slot at once, so the reset sits in a guard. Put
        // after the comparison instead, it would be skipped and later tests would run in this
        // row's zone.
        const auto restore = qScopeGuard([] { ClinicTime::setTimeZoneId(ClinicTime::defaultTimeZoneId); });
        const Json object = variedObject(fullPaciente(), "enTerapiaDesde", valueText);
        QCOMPARE(PacienteListaDto::fromJson(object).enTerapiaDesde(), std::optional<QDate>(expected));
    }

    void theApproachAndUsualModalityCodes()
    {
        // Code 0 has to arrive as a present value, integrativo, and not as an empty optional.
        const PacienteListaDto integrative = PacienteListaDto::fromJson(withKey(fullPaciente(), "enfoqueTerapeutico", "0"));
        QCOMPARE(integrative.enfoqueTerapeutico(), std::optional(EnfoqueTerapeutico::integrativo));
        QCOMPARE(PacienteListaDto::fromJson(fullPaciente()).enfoqueTerapeutico(), std::optional(EnfoqueTerapeutico::act));
        // Only code 1 means online; 0, 2 and null do not. The first pair names its type so that
        // the rest can be bare braces, and the code also serves as the failure message.
        for (const auto &[code, online] : {std::pair{"0", false}, {"1", true}, {"2", false}, {"null", false}})
            QVERIFY2(PacienteListaDto::fromJson(withKey(fullPaciente(), "modalidadHabitual", code)).isUsuallyOnline() == online, code);
    }

    void aValueOfTheWrongKindFailsTheWholeRead_data()
    {
        addWrongValueColumns();
        // Each key gets valid JSON of a kind it does not take. The near misses matter most: 0 is
        // no false, true is no number, "50" in quotes is not converted to 50, and a bare number is
        // not taken as an instant.
        const QList<std::pair<const char *, const char *>> paciente = {
            {"id", "1"},
            {"nombre", "true"},
            {"apellido", "[]"},
            {"nombreCompleto", "{}"},
            {"telefono", "59899123456"},
            {"email", "false"},
            {"duracionSesionMinutos", "\"50\""},
            {"precioSesion", "\"2500\""},
            {"whatsAppRecordatoriosOptOut", "0"},
            {"estiloNota", "\"SOAP\""},
            {"plantillaNotaId", "1"},
            {"plantillaNombre", "[]"},
            {"marcoTerapeuticoId", "{}"},
            {"marcoNombre", "true"},
            {"enfoqueTerapeutico", "\"ACT\""},
            {"ultimaSesionId", "7"},
            {"ultimaSesionEn", "1741006800"},
            {"resumenUltimaSesion", "[\"a\"]"},
            {"hitosUltimaSesion", "\"Habló de su padre\""},
            {"enTerapiaDesde", "2024"},
            {"cantidadSesiones", "true"},
            {"ultimaSesionNumero", "\"7\""},
            {"sesionesRecientes", "{}"},
            {"sesionesPrevias", "\"12\""},
            {"modalidadHabitual", "true"},
            {"notaGeneral", "{}"},
            {"notaGeneralActualizadaEn", "true"},
            {"consentimientoNotas", "\"true\""},
            {"consentimientoNotasEn", "[]"},
            {"proximaSesionNumero", "false"},
            {"tieneCuenta", "1"},
        };
        // For a key at the top level the expected error path is the key itself, so the last column
        // repeats it.
        for (const auto &[key, value] : paciente)
            QTest::addRow("patient %s", key) << QByteArray("PacienteListaDto") << QByteArray(key) << QByteArray(value)
                                             << QString::fromLatin1(key);
        // For these three keys both absence and null are errors, unlike apellido, where both read
        // as an empty text.
        for (const char *key : {"id", "nombre", "nombreCompleto"}) {
            QTest::addRow("patient %s missing", key)
                << QByteArray("PacienteListaDto") << QByteArray(key) << QByteArray() << QString::fromLatin1(key);
            QTest::addRow("patient %s null", key)
                << QByteArray("PacienteListaDto") << QByteArray(key) << QByteArray("null") << QString::fromLatin1(key);
        }
        // Errors inside lists must name the exact place: in ["a", 1] the second element is at
        // fault, which gives hitosUltimaSesion[1], and a recent session without its time gives
        // sesionesRecientes[0].cuando. A null list reads as empty, but a null element inside a
        // list is an error.
        const QList<WrongValueRow> nested = {
            {"PacienteListaDto", "hitosUltimaSesion", "[\"a\", 1]", "hitosUltimaSesion[1]"},
            {"PacienteListaDto", "sesionesRecientes", "[\"ses-7\"]", "sesionesRecientes[0]"},
            {"PacienteListaDto", "sesionesRecientes", R"([{"id": "s", "numero": 1}])", "sesionesRecientes[0].cuando"},
            {"SesionRecienteDto", "id", nullptr, "id"},
            {"SesionRecienteDto", "id", "7", "id"},
            {"SesionRecienteDto", "numero", "null", "numero"},
            {"SesionRecienteDto", "numero", "\"7\"", "numero"},
            {"SesionRecienteDto", "cuando", nullptr, "cuando"},
            {"SesionRecienteDto", "cuando", "true", "cuando"},
            {"SesionRecienteDto", "resumen", "1", "resumen"},
            {"SesionRecienteDto", "hitos", "{}", "hitos"},
            {"SesionRecienteDto", "hitos", "[null]", "hitos[0]"},
        };
        addWrongValueRows(nested);
    }

    void aValueOfTheWrongKindFailsTheWholeRead()
    {
        // The helper is given only the kinds, so it takes the record, key, value and path from the
        // current row. The columns must therefore be the ones addWrongValueColumns() sets up.
        expectWrongValueFails(kinds());
    }

    void unparsableDatesFail_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText");
        // These values are texts, so their kind is right and only their content is wrong. That is
        // a JsonFormatError, where the rows of the previous test end in a type error.
        QTest::newRow("therapy start") << QByteArray("PacienteListaDto") << QByteArray("enTerapiaDesde")
                                       << QByteArray(R"("01/05/2024")");
        QTest::newRow("general note time") << QByteArray("PacienteListaDto") << QByteArray("notaGeneralActualizadaEn")
                                           << QByteArray(R"("ayer")");
        // The shape is correct but February 2025 has 28 days. The read has to fail and not roll
        // over to 2 March.
        QTest::newRow("recent session") << QByteArray("SesionRecienteDto") << QByteArray("cuando")
                                        << QByteArray(R"("2025-02-30T10:00:00Z")");
    }

    void unparsableDatesFail()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, roundTrip(record, withKey(fullObject(record), key, valueText)));
    }

    void recentSessionsWithoutSummaryOrKeyPointsAreLeftOutOfTheRecap_data()
    {
        QTest::addColumn<QByteArray>("resumen");
        QTest::addColumn<QByteArray>("hitos");
        QTest::addColumn<bool>("usable");
        QTest::newRow("neither") << QByteArray("null") << QByteArray("null") << false;
        // A summary of blanks alone counts as no summary, so a plain check for an empty text would
        // not be enough.
        QTest::newRow("blank summary") << QByteArray(R"("  ")") << QByteArray("[]") << false;
        QTest::newRow("summary") << QByteArray(R"("Trabajó el duelo.")") << QByteArray("[]") << true;
        // One of the two is sufficient: a single key point makes the session usable even when its
        // summary is null.
        QTest::newRow("key point only") << QByteArray("null") << QByteArray(R"(["Carta"])") << true;
    }

    void recentSessionsWithoutSummaryOrKeyPointsAreLeftOutOfTheRecap()
    {
        QFETCH(QByteArray, resumen);
        QFETCH(QByteArray, hitos);
        QFETCH(bool, usable);
        // Both keys are replaced, because the sample has a summary and key points of its own and
        // either one left in place would make every row usable.
        const SesionRecienteDto s =
            SesionRecienteDto::fromJson(withKey(withKey(jsonOf(kFullReciente), "resumen", resumen), "hitos", hitos));
        QCOMPARE(s.hasSummaryOrKeyPoints(), usable);
    }

    void equalityCoversEveryFieldAndHashesFollowIt_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("otherValue");
        // Each value must differ from the one in fullPaciente() after reading, or the row proves
        // nothing. Some differ by little on purpose, such as 2500.25 against 2500.5, or an instant
        // one second later.
        const QList<std::pair<const char *, const char *>> paciente = {
            {"id", R"("pac-2")"},
            {"nombre", R"("Lu")"},
            {"apellido", R"("")"},
            {"nombreCompleto", R"("Lu Fernández")"},
            {"telefono", "null"},
            {"email", R"("otra@example.com")"},
            {"duracionSesionMinutos", "45"},
            {"precioSesion", "2500.25"},
            {"whatsAppRecordatoriosOptOut", "false"},
            {"estiloNota", "0"},
            {"plantillaNotaId", "null"},
            {"plantillaNombre", R"("Otra")"},
            {"marcoTerapeuticoId", "null"},
            {"marcoNombre", R"("")"},
            {"enfoqueTerapeutico", "null"},
            {"ultimaSesionId", R"("ses-6")"},
            {"ultimaSesionEn", R"("2025-03-03T13:00:01Z")"},
            {"resumenUltimaSesion", "null"},
            {"hitosUltimaSesion", "[]"},
            {"enTerapiaDesde", R"("2024-06-01")"},
            {"cantidadSesiones", "8"},
            {"ultimaSesionNumero", "null"},
            {"sesionesRecientes", "[]"},
            {"sesionesPrevias", "0"},
            {"modalidadHabitual", "0"},
            {"notaGeneral", R"("")"},
            {"notaGeneralActualizadaEn", "null"},
            {"consentimientoNotas", "false"},
            {"consentimientoNotasEn", "null"},
            {"proximaSesionNumero", "1"},
            {"tieneCuenta", "false"},
        };
        for (const auto &[key, value] : paciente)
            QTest::addRow("patient %s", key) << QByteArray("PacienteListaDto") << QByteArray(key) << QByteArray(value);
        // The time differs by a single millisecond, and hitos has the same two entries in the
        // other order, so both precision and order have to count in equality.
        const QList<std::pair<const char *, const char *>> reciente = {
            {"id", R"("ses-8")"},
            {"numero", "8"},
            {"cuando", R"("2025-03-03T13:00:00.001Z")"},
            {"resumen", "null"},
            {"hitos", R"(["Acordó escribir una carta", "Habló de su padre"])"},
        };
        for (const auto &[key, value] : reciente)
            QTest::addRow("recent %s", key) << QByteArray("SesionRecienteDto") << QByteArray(key) << QByteArray(value);
    }

    void equalityCoversEveryFieldAndHashesFollowIt()
    {
        expectEqualityFollowsEveryKey(kinds());
    }

    void recentSessionsCompareInOrder()
    {
        Json swapped = fullPaciente();
        // Both patients hold the same two sessions and differ in their order alone.
        std::swap(swapped["sesionesRecientes"][0], swapped["sesionesRecientes"][1]);
        const PacienteListaDto a = PacienteListaDto::fromJson(fullPaciente());
        const PacienteListaDto b = PacienteListaDto::fromJson(swapped);
        QVERIFY(a != b);
        QVERIFY(a.hash() != b.hash());
        // The third element equals a but was read separately. The set shrinks from three to two
        // only if equal records also have equal hashes.
        QCOMPARE(QSet<PacienteListaDto>({a, b, PacienteListaDto::fromJson(fullPaciente())}).size(), 2);
        QCOMPARE(a.sesionesRecientes().first().id(), QString("ses-7"));
    }

    void aPageKeepsTheServersTotalAndItsItems_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("count");
        // The total comes from the server and is not the number of items: a page of 50 still
        // reports 120, and so does a last page of 20.
        QTest::newRow("first of several pages") << 120 << 50;
        QTest::newRow("last page") << 120 << 20;
        QTest::newRow("empty") << 0 << 0;
    }

    void aPageKeepsTheServersTotalAndItsItems()
    {
        QFETCH(int, total);
        QFETCH(int, count);
        const auto page = PagedResultDto<ReservationDto>::fromJson(reservationPage(total, count));
        QCOMPARE(page.totalCount(), total);
        QCOMPARE(page.items().size(), count);
        // Comparing index by index checks that the page keeps the order of the items as well as
        // their content.
        for (int i = 0; i < count; ++i)
            QCOMPARE(page.items()[i], ReservationDto::fromJson(reservationItem(i)));
    }

    void anUnreadablePageFailsAsAWhole_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText"); // "" removes the key; "item" spoils item 3
        QTest::addColumn<QString>("errorPath");
        QTest::newRow("items missing") << QByteArray("items") << QByteArray() << QString("items");
        QTest::newRow("items null") << QByteArray("items") << QByteArray("null") << QString("items");
        QTest::newRow("items an object") << QByteArray("items") << QByteArray("{}") << QString("items");
        QTest::newRow("an item that is no object") << QByteArray("items") << QByteArray(R"([1])") << QString("items[0]");
        // "item" is a marker for the test body and not a key of the page, so its value stays
        // empty. One unreadable entry among good ones is reported with its index and field.
        QTest::newRow("one bad item") << QByteArray("item") << QByteArray() << QString("items[3].startDate");
        QTest::newRow("total missing") << QByteArray("totalCount") << QByteArray() << QString("totalCount");
        // The text "120" is refused and not converted, even though it holds a number.
        QTest::newRow("total a text") << QByteArray("totalCount") << QByteArray(R"("120")") << QString("totalCount");
    }

    void anUnreadablePageFailsAsAWhole()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QString, errorPath);
        // Five items, so that index 3 exists and has readable neighbours on both sides.
        Json page = reservationPage(120, 5);
        // Damage inside an item cannot be expressed as a new value for a top-level key, so this
        // case edits the page directly.
        if (key == "item")
            page["items"][3]["startDate"] = 5;
        else
            page = variedObject(page, key, valueText);
        // The read must throw even when four of five items are good. Dropping the bad one would
        // leave a page that looks complete but lacks an entry.
        expectTypeErrorAt([&] { PagedResultDto<ReservationDto>::fromJson(page); }, errorPath);
    }

    void callersMayReadItemsTheirOwnWay()
    {
        // A reader of raw elements, as a client that checks each element itself.
        int calls = 0;
        // The function given as second argument takes the place of the usual item reader and
        // receives the raw element, before any check of its kind.
        const auto page = PagedResultDto<ReservationDto>::fromJson(reservationPage(9, 3), [&calls](const Json &element) {
            ++calls;
            if (!element.is_object())
                throw JsonTypeError::wrongKind("item", "an object", element);
            // Stamps the call count on the item, which makes the order of the calls visible in the
            // result.
            return ReservationDto::fromJson(element).withNumber(calls);
        });
        QCOMPARE(calls, 3);
        // The item at index 2 carries number 3, so the reader ran once for each element and in
        // page order.
        QCOMPARE(page.items()[2].number(), 3);
        QCOMPARE(page.items()[2].id(), QString("res-2"));
        // An error thrown by the caller's own reader leaves fromJson() as it is and is not
        // swallowed for the sake of the other items.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, PagedResultDto<ReservationDto>::fromJson(
                                                    withKey(reservationPage(9, 3), "items", "[1]"),
                                                    [](const Json &element) {
                                                        if (!element.is_object())
                                                            throw JsonTypeError::wrongKind("item", "an object", element);
                                                        return ReservationDto::fromJson(element);
                                                    }));
        // This reader has no kind check, and an empty object has no elements to hand it, so the
        // error has to come from the page's own check of items.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, PagedResultDto<ReservationDto>::fromJson(
                                                    withKey(reservationPage(9, 3), "items", "{}"),
                                                    [](const Json &element) { return ReservationDto::fromJson(element); }));
    }

    void everyListOfTheServerReadsIntoAPage()
    {
        const auto patients = PagedResultDto<PacienteListaDto>::fromJson(
            jsonOf(R"({"totalCount": 1, "items": [{"id": "pac-1", "nombre": "Lucía", "nombreCompleto": "Lucía"}]})"));
        QCOMPARE(patients.items().first().nombre(), QString("Lucía"));
        // The total of 31 with a single item again shows that the two are not tied together, here
        // for another item type.
        const auto sessions = PagedResultDto<SesionDto>::fromJson(
            jsonOf(R"({"totalCount": 31, "items": [{"id": "ses-1", "terapeutaId": "ter-1"}]})"));
        QCOMPARE(sessions.totalCount(), 31);
        const auto professionals = PagedResultDto<ProfessionalDto>::fromJson(
            jsonOf(R"({"totalCount": 1, "items": [{"id": "pro-1", "localId": "loc-1", "name": "Ana"}]})"));
        // The JSON gives no country, so "UY" is the default of the professional record.
        QCOMPARE(professionals.items().first().country(), QString("UY"));
        // The name belongs to the type and needs no page object. The same name appears between the
        // angle brackets of the page's text form.
        QCOMPARE(PagedResultDto<PacienteListaDto>::itemTypeName(), QString("PacienteListaDto"));
        QCOMPARE(PagedResultDto<SesionDto>::itemTypeName(), QString("SesionDto"));
        QCOMPARE(PagedResultDto<ProfessionalDto>::itemTypeName(), QString("ProfessionalDto"));
        QCOMPARE(PagedResultDto<ReservationDto>::itemTypeName(), QString("ReservationDto"));
    }

    void pagesCompareByItemTypeCountAndItemsInOrder()
    {
        // Both pages are read separately, so their equality rests on content and not on being the
        // same object.
        const auto a = PagedResultDto<ReservationDto>::fromJson(reservationPage(120, 3));
        const auto b = PagedResultDto<ReservationDto>::fromJson(reservationPage(120, 3));
        QCOMPARE(a, b);
        QCOMPARE(a.hash(), b.hash());
        // The seeded form is what Qt's hash containers use, so equal pages must agree there too.
        QCOMPARE(qHash(a, 1), qHash(b, 1));

        // Same items and a total of 121 in place of 120: the total alone makes pages differ.
        QVERIFY(a != PagedResultDto<ReservationDto>::fromJson(reservationPage(121, 3)));
        Json swapped = reservationPage(120, 3);
        std::swap(swapped["items"][0], swapped["items"][1]);
        const auto reordered = PagedResultDto<ReservationDto>::fromJson(swapped);
        QVERIFY(a != reordered);
        QVERIFY(a.hash() != reordered.hash());

        // Empty pages of two item types: same count, same (no) items, not equal.
        const PagedResultDto<ReservationDto> noReservations(0, {});
        // The item type is part of what a page is, so comparing across types compiles and gives
        // false. Both operators and the hash are checked, since each could miss the type on its
        // own.
        const PagedResultDto<SesionDto> noSessions(0, {});
        QVERIFY(!(noReservations == noSessions));
        QVERIFY(noReservations != noSessions);
        QVERIFY(noReservations.hash() != noSessions.hash());
    }

    void textForms()
    {
        // Compared in full because it is short. An absent summary prints as null and an empty list
        // as [].
        QCOMPARE(SesionRecienteDto::fromJson(jsonOf(kSecondReciente)).toString(),
                 QString("SesionRecienteDto(id: ses-6, numero: 6, cuando: 2025-02-24T13:00:00.000Z, resumen: null, "
                         "hitos: [])"));
        const QString patient = PacienteListaDto::fromJson(fullPaciente()).toString();
        // For the long patient text only chosen pieces are compared. The actual text is passed
        // along so that a failure shows it.
        QVERIFY2(patient.startsWith("PacienteListaDto(id: pac-1, nombre: Lucía, apellido: Fernández, "
                                    "nombreCompleto: Lucía Fernández, telefono: +59899123456, "),
                 qPrintable(patient));
        QVERIFY(patient.contains(", precioSesion: 2500.5, whatsAppRecordatoriosOptOut: true, estiloNota: 2, "));
        // The text form gives the bare day, while the JSON form of the same field adds a midnight
        // time.
        QVERIFY(patient.contains(", enTerapiaDesde: 2024-05-01, cantidadSesiones: 7, "));
        QVERIFY(patient.contains(", sesionesRecientes: [SesionRecienteDto(id: ses-7, numero: 7, "));
        QVERIFY(patient.endsWith(", proximaSesionNumero: 8, tieneCuenta: true)"));
        // Even an empty page names its item type, so two empty pages of different types can be
        // told apart in a log.
        QCOMPARE(PagedResultDto<SesionDto>(0, {}).toString(), QString("PagedResultDto<SesionDto>(totalCount: 0, items: [])"));
        const QString page = PagedResultDto<ReservationDto>::fromJson(reservationPage(120, 1)).toString();
        QVERIFY2(page.startsWith("PagedResultDto<ReservationDto>(totalCount: 120, items: [ReservationDto(id: res-0, "),
                 qPrintable(page));
        // Checks the nesting at the end: the first bracket closes the reservation, the square one
        // the list and the last one the page.
        QVERIFY(page.endsWith("professional: null)])"));
    }
};

// Supplies main() with a core application and no GUI, so the tests run without a display. The moc
// file has to be included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestPatientRecords)
#include "test_patient_records.moc"
