/*
 * Checks how the data a patient receives is read: the context of an intake link, the patient
 * portal with its appointments, and a line of chat. The link needs both its professional and its
 * form, while the portal leaves out parts that are missing or of the wrong kind but reads strictly
 * inside the parts it accepts. Reading either one also sets the clinic's time zone from the
 * professional's timeZoneId. That zone is shared by the whole process, so init() puts it back
 * before each test, and many tests check it to see how far a read has come. The later tests call
 * the appointment reader directly, with and without a therapist.
 */
#include "models/patient_side/client_chat_message.h"
#include "models/shared/patient_portal_dto.h"
#include "models/shared/public_intake_context.h"

#include "core/format_error.h"
#include "time/clinic_time.h"

#include "support/record_json.h"
#include "support/record_tables.h"

#include <QTest>

#include <concepts>

using core::Json;
using core::JsonTypeError;
using models::ClientChatMessage;
using models::Modality;
using models::PatientPortalDto;
using models::ProfessionalDto;
using models::PublicIntakeContext;
using models::ReservationDto;
using models::ReservationStatus;
using models::TipoPreguntaError;
using testing_support::addWrongValueRows;
using testing_support::expectTypeErrorAt;
using testing_support::jsonOf;
using testing_support::variedObject;
using testing_support::WrongValueRow;
using testing_support::withKey;
using testing_support::withoutKey;

// Both are held as they were read and compared only by identity.
static_assert(!std::equality_comparable<PublicIntakeContext>);
static_assert(!std::equality_comparable<PatientPortalDto>);

namespace {

// The zone that professional() carries. Tests expect it after a read that got past the therapist,
// and America/Montevideo, the zone in force after init(), after one that did not.
const QByteArray kBuenosAires = "America/Argentina/Buenos_Aires";

// This object has a numeric professionalId but no id, localId or name, which are the keys
// ProfessionalDto requires. It can be read just because the link and the portal fill those keys in
// first.
Json professional()
{
    return jsonOf(R"({"professionalId": 42, "slug": "ana-perez", "displayName": "Lic. Ana Pérez",
        "specialty": "Psicología", "timeZoneId": "America/Argentina/Buenos_Aires"})");
}

// Question type 1 is one the reader knows. A later test changes it to 8 to make the same form
// fail.
Json form()
{
    return jsonOf(R"({"id": "f-1", "nombre": "Admisión", "preguntas": [{"pregunta": "Motivo", "tipo": 1}]})");
}

// Each call returns a new object, so a test can change its context without affecting another.
Json intakeContext()
{
    Json context = Json::object();
    context["professional"] = professional();
    context["formulario"] = form();
    return context;
}

// The odd values are there to be converted: number 3.9 has to read as 3, and localDate has a time
// that must be dropped. The local times are those of Buenos Aires, three hours behind UTC, so
// 13:00Z goes with 10:00.
Json portalReservation()
{
    return jsonOf(R"({"id": "res-1", "startUtc": "2025-03-10T13:00:00Z", "endUtc": "2025-03-10T13:50:00Z",
        "status": 2, "number": 3.9, "modality": 1, "localDate": "2025-03-10T10:00:00",
        "localStart": "10:00", "localEnd": "10:50"})");
}

Json fullPortal()
{
    Json portal = Json::object();
    // Unlike the plain professional, this one has a localId, so the full portal yields the
    // practice id loc-9 where the intake link yields an empty one.
    portal["professional"] = withKey(professional(), "localId", R"("loc-9")");
    portal["formulario"] = form();
    portal["patientName"] = "Juan";
    portal["hasCompletedIntake"] = true;
    portal["completedIntake"] =
        jsonOf(R"({"id": "r-1", "formularioId": "f-1", "pacienteId": "pac-1", "reservationId": "res-1",
            "respuestas": [{"preguntaId": "Motivo", "texto": "Ansiedad"}]})");
    portal["reservations"] = Json::array({portalReservation()});
    return portal;
}

} // namespace

class TestPublicIntakeRecords : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and before every row of a table. Without it a row that
    // expects America/Montevideo would find the zone left behind by the row before it.
    void init()
    {
        ClinicTime::resetForTests();
        ClinicTime::ensureInitialized();
    }

    // Runs once after the last test, so the zone set by that test does not outlive the suite.
    void cleanupTestCase() { ClinicTime::resetForTests(); }

    void anIntakeLinkReadsTheTherapistAndTheForm()
    {
        const PublicIntakeContext context = PublicIntakeContext::fromJson(intakeContext());
        // The id comes from professionalId, with the number 42 turned into text. The object has
        // neither localId nor name, so the next two checks expect empty text for them and not an
        // error.
        QCOMPARE(context.professional().id(), QString("42"));
        QCOMPARE(context.professional().practiceId(), QString());
        QCOMPARE(context.professional().name(), QString());
        QCOMPARE(context.professional().displayName(), std::optional<QString>("Lic. Ana Pérez"));
        QCOMPARE(context.professional().slug(), QString("ana-perez"));
        QCOMPARE(context.formulario().id(), QString("f-1"));
        QCOMPARE(context.formulario().preguntas().size(), 1);
        // The context does not return the zone as a separate result; reading it changes the
        // process-wide one.
        QCOMPARE(ClinicTime::timeZoneId(), QString(kBuenosAires));
    }

    void theTherapistIsCompletedBeforeReading_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("practiceId");
        QTest::addColumn<QString>("name");
        // Each row gives the whole professional object. professionalId is used where id is
        // missing, as a number or as text, and a null or absent one leaves the id empty. An id
        // that is already there wins: pro-1 stays although professionalId is 42. Plain literals in
        // a row become QString, so just the first column needs an explicit QByteArray.
        QTest::newRow("number under professionalId") << QByteArray(R"({"professionalId": 42})") << "42" << ""
                                                     << "";
        QTest::newRow("text under professionalId") << QByteArray(R"({"professionalId": "pro-7"})") << "pro-7" << ""
                                                   << "";
        QTest::newRow("neither id") << QByteArray("{}") << "" << "" << "";
        QTest::newRow("null professionalId") << QByteArray(R"({"professionalId": null})") << "" << "" << "";
        QTest::newRow("own id wins") << QByteArray(R"({"id": "pro-1", "professionalId": 42})") << "pro-1" << ""
                                     << "";
        QTest::newRow("keys that are there stay")
            << QByteArray(R"({"id": "pro-1", "localId": "loc-1", "name": "Ana"})") << "pro-1" << "loc-1" << "Ana";
    }

    void theTherapistIsCompletedBeforeReading()
    {
        QFETCH(QByteArray, object);
        QFETCH(QString, id);
        QFETCH(QString, practiceId);
        QFETCH(QString, name);
        Json context = intakeContext();
        context["professional"] = jsonOf(object);
        const ProfessionalDto fromLink = PublicIntakeContext::fromJson(context).professional();
        QCOMPARE(fromLink.id(), id);
        QCOMPARE(fromLink.practiceId(), practiceId);
        QCOMPARE(fromLink.name(), name);

        // The portal holds nothing but the professional here. Comparing its result with the one
        // from the link makes sure both complete the object in the same way.
        Json portal = Json::object();
        portal["professional"] = jsonOf(object);
        const std::optional<ProfessionalDto> fromPortal = PatientPortalDto::fromJson(portal).professional();
        // QVERIFY returns from the test when it fails, so the optional is not dereferenced while
        // empty.
        QVERIFY(fromPortal);
        QCOMPARE(*fromPortal, fromLink);
    }

    void aKeyThatIsThereKeepsItsNull_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("id") << QByteArray("id");
        QTest::newRow("localId") << QByteArray("localId");
        QTest::newRow("name") << QByteArray("name");
    }

    void aKeyThatIsThereKeepsItsNull()
    {
        QFETCH(QByteArray, key);
        Json context = intakeContext();
        // Completion goes by whether the key is there, not by its value. With id set to null,
        // professionalId 42 is not used in its place: the null stays and the strict read fails on
        // it.
        context["professional"] = withKey(professional(), key, "null");
        try {
            PublicIntakeContext::fromJson(context);
            QFAIL("a null required key cannot be read");
        } catch (const JsonTypeError &error) {
            // The path starts at the root of the context, for example professional.id, and not at
            // the professional object.
            QCOMPARE(error.path(), "professional." + QString::fromLatin1(key));
        }
        Json portal = Json::object();
        portal["professional"] = context["professional"];
        // The portal ignores a professional that is not an object, but this one is an object, so
        // its error has to reach the caller.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, PatientPortalDto::fromJson(portal));
    }

    void anIntakeLinkNeedsBothObjects_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText"); // "" removes the key
        QTest::addColumn<QString>("zoneAfter");
        // zoneAfter tells how far the read came. When the professional itself cannot be read the
        // zone is not touched, so these rows expect the one init() left.
        QTest::newRow("professional missing") << QByteArray("professional") << QByteArray() << "America/Montevideo";
        QTest::newRow("professional null") << QByteArray("professional") << QByteArray("null") << "America/Montevideo";
        QTest::newRow("professional text") << QByteArray("professional") << QByteArray("\"ana\"")
                                           << "America/Montevideo";
        QTest::newRow("professional list") << QByteArray("professional") << QByteArray("[]") << "America/Montevideo";
        // The therapist has been read and the zone set before the form fails.
        QTest::newRow("formulario missing") << QByteArray("formulario") << QByteArray() << QString(kBuenosAires);
        QTest::newRow("formulario list") << QByteArray("formulario") << QByteArray("[]") << QString(kBuenosAires);
        QTest::newRow("formulario without nombre") << QByteArray("formulario") << QByteArray(R"({"id": "f-1"})")
                                                   << QString(kBuenosAires);
    }

    void anIntakeLinkNeedsBothObjects()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QString, zoneAfter);
        const Json context = variedObject(intakeContext(), key, valueText);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, PublicIntakeContext::fromJson(context));
        // The zone is not rolled back when the read throws. A caller that catches the error is
        // left with the therapist's zone if the failure came from the form.
        QCOMPARE(ClinicTime::timeZoneId(), zoneAfter);
    }

    void aFormWithAnUnknownQuestionTypeFailsAfterTheZoneIsSet()
    {
        Json context = intakeContext();
        // 8 is a number, so it passes as the right kind, but it is no known question type. The
        // error is therefore TipoPreguntaError, and it too comes after the zone has been set.
        context["formulario"]["preguntas"][0]["tipo"] = 8;
        QVERIFY_THROWS_EXCEPTION(TipoPreguntaError, PublicIntakeContext::fromJson(context));
        QCOMPARE(ClinicTime::timeZoneId(), QString(kBuenosAires));
    }

    void theClinicZoneFollowsOnlyAZoneThatExists_data()
    {
        QTest::addColumn<QByteArray>("zoneText");
        QTest::addColumn<QString>("zoneAfter");
        QTest::newRow("Córdoba") << QByteArray(R"("America/Argentina/Cordoba")") << "America/Argentina/Cordoba";
        // Spaces around the name are trimmed before the zone is looked up. The unknown, empty and
        // null rows show that a zone that cannot be used is passed over: the read succeeds and the
        // current zone stays.
        QTest::newRow("padded") << QByteArray(R"("  America/Argentina/Cordoba ")") << "America/Argentina/Cordoba";
        QTest::newRow("unknown") << QByteArray(R"("Mars/Olympus")") << "America/Montevideo";
        QTest::newRow("empty") << QByteArray(R"("")") << "America/Montevideo";
        QTest::newRow("null") << QByteArray("null") << "America/Montevideo";
    }

    void theClinicZoneFollowsOnlyAZoneThatExists()
    {
        QFETCH(QByteArray, zoneText);
        QFETCH(QString, zoneAfter);
        Json context = intakeContext();
        // The row holds JSON text, so parsing it turns the null row into a real JSON null and the
        // others into strings.
        context["professional"]["timeZoneId"] = jsonOf(zoneText);
        PublicIntakeContext::fromJson(context);
        QCOMPARE(ClinicTime::timeZoneId(), zoneAfter);

        // The link has already set the zone at this point. Without a second reset the portal check
        // would pass even if reading the portal did not touch the zone.
        ClinicTime::resetForTests();
        ClinicTime::ensureInitialized();
        Json portal = Json::object();
        portal["professional"] = context["professional"];
        PatientPortalDto::fromJson(portal);
        QCOMPARE(ClinicTime::timeZoneId(), zoneAfter);
    }

    void anEmptyPortalReadsAsNothingAndLeavesTheZone()
    {
        // This zone differs from the one init() sets, so the test would notice both a reset to the
        // starting zone and any other change.
        ClinicTime::setTimeZoneId("America/Argentina/Cordoba");
        // No part of the portal is required, whereas the intake link fails on the same empty
        // object.
        const PatientPortalDto portal = PatientPortalDto::fromJson(Json::object());
        QVERIFY(!portal.professional());
        QVERIFY(!portal.formulario());
        QVERIFY(!portal.completedIntake());
        QVERIFY(portal.reservations().isEmpty());
        QVERIFY(!portal.patientName());
        QVERIFY(!portal.hasCompletedIntake());
        QCOMPARE(ClinicTime::timeZoneId(), QString("America/Argentina/Cordoba"));
    }

    void aFullPortalReadsEveryPart()
    {
        const PatientPortalDto portal = PatientPortalDto::fromJson(fullPortal());
        QVERIFY(portal.professional());
        QCOMPARE(portal.professional()->id(), QString("42"));
        // The practice id comes from the localId that fullPortal() adds; completion fills the key
        // with empty text just when it is missing.
        QCOMPARE(portal.professional()->practiceId(), QString("loc-9"));
        QCOMPARE(portal.formulario()->nombre(), QString("Admisión"));
        QCOMPARE(portal.patientName(), std::optional<QString>("Juan"));
        QVERIFY(portal.hasCompletedIntake());
        QCOMPARE(portal.completedIntake()->respuestas().size(), 1);
        QCOMPARE(portal.reservations().size(), 1);
        QCOMPARE(ClinicTime::timeZoneId(), QString(kBuenosAires));
    }

    void valuesOfTheWrongKindAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText");
        // None of the four values is an object or a list, so each is wrong for each key, which
        // makes sixteen rows. The rows after the loop swap the two container kinds: a list where
        // an object belongs, and an object where the list belongs.
        for (const char *key : {"professional", "formulario", "completedIntake", "reservations"}) {
            for (const char *value : {"null", "\"x\"", "5", "true"})
                QTest::addRow("%s %s", key, value) << QByteArray(key) << QByteArray(value);
        }
        // The list does contain an object, but it is not unwrapped: a list in this place counts as
        // the wrong kind, whatever it holds.
        QTest::newRow("professional list") << QByteArray("professional") << QByteArray("[{}]");
        QTest::newRow("formulario list") << QByteArray("formulario") << QByteArray("[]");
        QTest::newRow("completedIntake list") << QByteArray("completedIntake") << QByteArray("[]");
        QTest::newRow("reservations object") << QByteArray("reservations") << QByteArray(R"({"id": "res-1"})");
    }

    void valuesOfTheWrongKindAreLeftOut()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        // One key is replaced and the rest of the portal stays full, so the checks below can tell
        // a part that was left out from a read that stopped.
        const PatientPortalDto portal = PatientPortalDto::fromJson(withKey(fullPortal(), key, valueText));
        if (key == "professional") {
            QVERIFY(!portal.professional());
            // Without a therapist the appointments carry no practice or professional.
            QCOMPARE(portal.reservations().at(0).practiceId(), QString());
            QVERIFY(!portal.reservations().at(0).professionalId());
            // The zone comes from the therapist, so without one it stays as init() left it.
            QCOMPARE(ClinicTime::timeZoneId(), QString("America/Montevideo"));
        } else if (key == "formulario") {
            QVERIFY(!portal.formulario());
        } else if (key == "completedIntake") {
            QVERIFY(!portal.completedIntake());
        } else {
            QVERIFY(portal.reservations().isEmpty());
        }
        // Checked for every row: leaving out one part must not disturb the others.
        QCOMPARE(portal.patientName(), std::optional<QString>("Juan"));
    }

    void objectsThatAreThereAreReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText");
        QTest::addColumn<QString>("errorPath");
        // The values in this table have the right outer kind, so they are read and not left out,
        // and the error path leads from the portal's root to the key at fault. Here id and localId
        // are missing too, but they are filled in first, so the name of the wrong kind is what
        // fails.
        QTest::newRow("professional name of wrong kind")
            << QByteArray("professional") << QByteArray(R"({"name": 5})") << "professional.name";
        QTest::newRow("form without nombre") << QByteArray("formulario") << QByteArray(R"({"id": "f-1"})")
                                             << "formulario.nombre";
        QTest::newRow("completed intake without pacienteId")
            << QByteArray("completedIntake")
            << QByteArray(R"({"id": "r-1", "formularioId": "f-1", "reservationId": "res-1"})")
            << "completedIntake.pacienteId";
        // patientName and hasCompletedIntake get no lenient treatment. Missing is accepted, but a
        // value of the wrong kind fails the whole portal, unlike a wrong kind under professional
        // or reservations.
        QTest::newRow("patientName number") << QByteArray("patientName") << QByteArray("5") << "patientName";
        QTest::newRow("hasCompletedIntake text") << QByteArray("hasCompletedIntake") << QByteArray("\"true\"")
                                                 << "hasCompletedIntake";
        QTest::newRow("reservation without id")
            << QByteArray("reservations") << QByteArray(R"([{"startUtc": "2025-03-10T13:00:00Z",
                "endUtc": "2025-03-10T13:50:00Z", "status": 2}])")
            << "reservations[0].id";
        QTest::newRow("reservation without status")
            << QByteArray("reservations") << QByteArray(R"([{"id": "res-1", "startUtc": "2025-03-10T13:00:00Z",
                "endUtc": "2025-03-10T13:50:00Z"}])")
            << "reservations[0].status";
        QTest::newRow("reservation status text")
            << QByteArray("reservations") << QByteArray(R"([{"id": "res-1", "startUtc": "2025-03-10T13:00:00Z",
                "endUtc": "2025-03-10T13:50:00Z", "status": "2"}])")
            << "reservations[0].status";
        // A null startUtc counts as absent, so the reader turns to startDate. That is missing as
        // well, and the error names startDate, the last key tried.
        QTest::newRow("reservation without start")
            << QByteArray("reservations") << QByteArray(R"([{"id": "res-1", "startUtc": null,
                "endUtc": "2025-03-10T13:50:00Z", "status": 2}])")
            << "reservations[0].startDate";
        // The end follows the same rule: without endUtc the reader asks for endDate and reports
        // that key.
        QTest::newRow("reservation without end")
            << QByteArray("reservations") << QByteArray(R"([{"id": "res-1", "startDate": "2025-03-10T13:00:00Z",
                "status": 2}])")
            << "reservations[0].endDate";
        // A number is neither missing nor null, so there is no fallback to startDate and the error
        // names startUtc itself.
        QTest::newRow("reservation start number")
            << QByteArray("reservations") << QByteArray(R"([{"id": "res-1", "startUtc": 1741611600,
                "endUtc": "2025-03-10T13:50:00Z", "status": 2}])")
            << "reservations[0].startUtc";
    }

    void objectsThatAreThereAreReadStrictly()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QString, errorPath);
        // The read is passed as a lambda because the helper has to run it to catch the error and
        // compare its path.
        expectTypeErrorAt([&] { PatientPortalDto::fromJson(withKey(fullPortal(), key, valueText)); }, errorPath);
    }

    void anAppointmentTimeThatIsNoTimestampFailsThePortal()
    {
        Json portal = fullPortal();
        // The value is text and so of the right kind, which is why this ends in a FormatError and
        // not a JsonTypeError. The appointment is not skipped either: one unreadable time fails
        // the whole portal.
        portal["reservations"][0]["endUtc"] = "mañana a las 10";
        try {
            PatientPortalDto::fromJson(portal);
            QFAIL("the portal should not read");
        } catch (const core::FormatError &error) {
            QCOMPARE(error.message(), QString("Invalid UTC timestamp"));
        }
    }

    void onlyObjectsInTheListBecomeAppointments()
    {
        Json portal = fullPortal();
        // Of the four elements just the second is an object. The text, the number and the null are
        // skipped without an error, so res-1 ends up at index 0 of the result and not at index 1.
        portal["reservations"] = Json::array({Json("res-0"), portalReservation(), Json(7), Json()});
        const PatientPortalDto read = PatientPortalDto::fromJson(portal);
        QCOMPARE(read.reservations().size(), 1);
        QCOMPARE(read.reservations().at(0).id(), QString("res-1"));
    }

    void whichTimeKeyAnAppointmentUses_data()
    {
        QTest::addColumn<QByteArray>("startKeys"); // JSON members to merge into the reservation
        QTest::addColumn<QDateTime>("start");
        const QDateTime thirteen(QDate(2025, 3, 10), QTime(13, 0), QTimeZone::utc());
        // startDate names another day and hour, so taking the wrong key would show in the result.
        // The offset row arrives at the same instant by adding three hours to 10:00.
        QTest::newRow("startUtc wins over startDate")
            << QByteArray(R"({"startUtc": "2025-03-10T13:00:00Z", "startDate": "2025-03-11T09:00:00Z"})") << thirteen;
        QTest::newRow("null startUtc falls back to startDate")
            << QByteArray(R"({"startUtc": null, "startDate": "2025-03-10T13:00:00Z"})") << thirteen;
        QTest::newRow("zone-less text is UTC wall-clock time")
            << QByteArray(R"({"startUtc": "2025-03-10T13:00:00"})") << thirteen;
        QTest::newRow("offset") << QByteArray(R"({"startUtc": "2025-03-10T10:00:00-03:00"})") << thirteen;
    }

    void whichTimeKeyAnAppointmentUses()
    {
        QFETCH(QByteArray, startKeys);
        QFETCH(QDateTime, start);
        // startUtc is taken out first so that the row alone decides which start keys exist.
        // update() then merges the row's members into the object, replacing those with the same
        // name.
        Json reservation = withoutKey(portalReservation(), "startUtc");
        reservation.update(jsonOf(startKeys));
        const ReservationDto read = models::reservationFromPatientJson(reservation, std::nullopt);
        QCOMPARE(read.startDate(), start);
        // The end still comes from the untouched endUtc, so the choice of the start key must not
        // affect it.
        QCOMPARE(read.endDate(), QDateTime(QDate(2025, 3, 10), QTime(13, 50), QTimeZone::utc()));
    }

    void aPortalAppointmentTakesPracticeAndProfessionalFromTheTherapist()
    {
        Json reservation = portalReservation();
        // What the portal never carries, whatever the reply holds.
        reservation.update(jsonOf(R"({"price": 1500.5, "depositAmount": 500, "isManual": true, "paymentMethod": 1,
            "cadence": 1, "seriesWeekday": 3, "seriesId": "serie-1", "patientName": "Juan", "pacienteId": "pac-1",
            "patientNote": "nota", "localId": "otro", "professionalId": "otro",
            "practice": {"id": "pr-1", "name": "Centro"}})"));
        // The therapist's id and practiceId become the appointment's professionalId and
        // practiceId. They win over the two "otro" values in the JSON.
        const ProfessionalDto therapist(ProfessionalDto::Fields{.id = "pro-1", .practiceId = "loc-1", .name = "Ana"});
        const ReservationDto read = models::reservationFromPatientJson(reservation, therapist);

        // Fields that are not named keep their defaults, so the comparison also shows that the
        // price, the series, the patient and the other merged keys were not taken over. The named
        // ones show the conversions: number 3.9 becomes 3, status 2 is confirmed, modality 1 is
        // online, and localDate loses its time.
        const ReservationDto expected(ReservationDto::Fields{
            .id = "res-1",
            .practiceId = "loc-1",
            .startDate = QDateTime(QDate(2025, 3, 10), QTime(13, 0), QTimeZone::utc()),
            .endDate = QDateTime(QDate(2025, 3, 10), QTime(13, 50), QTimeZone::utc()),
            .status = ReservationStatus::confirmed,
            .professionalId = "pro-1",
            .number = 3,
            .modality = Modality::online,
            .localDate = QDate(2025, 3, 10),
            .localStart = "10:00",
            .localEnd = "10:50",
        });
        QVERIFY2(read == expected, qPrintable(read.toString()));

        // The JSON still has localId and professionalId, but they do not step in when there is no
        // therapist. The practice id is then empty text and the professional id has no value.
        const ReservationDto withoutTherapist = models::reservationFromPatientJson(reservation, std::nullopt);
        QCOMPARE(withoutTherapist.practiceId(), QString());
        QVERIFY(!withoutTherapist.professionalId());
    }

    void missingOptionalAppointmentKeysReadAsTheirDefaults()
    {
        // This object has no startUtc or endUtc at all, so both times come from the fallback keys.
        const Json reservation = jsonOf(
            R"({"id": "res-1", "startDate": "2025-03-10T13:00:00Z", "endDate": "2025-03-10T13:50:00Z", "status": 7})");
        const ReservationDto read = models::reservationFromPatientJson(reservation, std::nullopt);
        // The status has no default, as the strict rows above show. Code 7 must come back from
        // codeOf unchanged.
        QCOMPARE(models::codeOf(read.status()), 7);
        QCOMPARE(read.number(), 0);
        QCOMPARE(read.modality(), Modality::inPerson);
        QVERIFY(!read.localDate() && !read.localStart() && !read.localEnd());
    }

    void aChatLineKeepsItsFourFields()
    {
        const QDateTime at(QDate(2025, 3, 10), QTime(10, 5));
        // The arguments are text, fromPatient, sentAt and isNotice. The two booleans could be
        // swapped without a compile error, so this line and the notice below each have one true
        // and one false, in opposite places.
        const ClientChatMessage line("Hola, ¿cambiamos el horario?", true, at, false);
        QCOMPARE(line.text(), QString("Hola, ¿cambiamos el horario?"));
        QVERIFY(line.fromPatient());
        QCOMPARE(line.sentAt(), at);
        QVERIFY(!line.isNotice());
        const ClientChatMessage notice("Tu terapeuta todavía no respondió.", false, at, true);
        QVERIFY(notice.isNotice() && !notice.fromPatient());
    }
};

// The macro defines main(), so these tests form a program of their own and the clinic zone they
// change is not shared with other test programs.
QTEST_GUILESS_MAIN(TestPublicIntakeRecords)
#include "test_public_intake_records.moc"
