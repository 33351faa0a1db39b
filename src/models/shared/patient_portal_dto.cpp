/*
 * Builds the patient portal's state from one reply and turns its appointments into ordinary
 * ReservationDto records. The order matters: the therapist is read first, because reading it sets
 * the shared clinic time zone and each appointment then copies its practice and professional from
 * it. Sections that are absent or of the wrong kind are left empty.
 */
#include "models/shared/patient_portal_dto.h"

#include "time/clinic_time.h"

#include <string_view>
#include <utility>

namespace models {

namespace {

// The portal's own key when it is there, the appointment list's otherwise.
QDateTime portalInstant(const core::JsonReader &r, std::string_view utcKey, std::string_view key)
{
    // Once the portal's key is found it is binding: a bad value under it throws and does not fall
    // back to the other key.
    const QString text = r.has(utcKey) ? r.req<QString>(utcKey) : r.req<QString>(key);
    return ClinicTime::parseUtc(text).toQDateTimeUtc();
}

} // namespace

PatientPortalDto PatientPortalDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

PatientPortalDto PatientPortalDto::fromJson(const core::JsonReader &r)
{
    PatientPortalDto portal;

    // Without a therapist in the reply, the clinic zone already in force is left as it was.
    if (r.value("professional").is_object()) {
        portal._professional = ProfessionalDto::fromPublicJson(r.obj("professional"));
        // Times on the patient's screens are the therapist's clinic times.
        ClinicTime::setTimeZoneId(portal._professional->timeZoneId().value_or(QString()));
    }
    if (r.value("formulario").is_object())
        portal._formulario = FormularioAdmision::fromJson(r.obj("formulario"));
    portal._patientName = r.opt<QString>("patientName");
    // Read as sent, not derived from completedIntake, so it can be true while that record is
    // empty.
    portal._hasCompletedIntake = r.optBool("hasCompletedIntake", false);
    if (r.value("completedIntake").is_object())
        portal._completedIntake = RespuestaFormularioDto::fromJson(r.obj("completedIntake"));
    if (r.value("reservations").is_array()) {
        portal._reservations = r.list(
            "reservations",
            [&portal](const core::JsonReader &item) { return reservationFromPatientJson(item, portal._professional); },
            core::OnBadItem::Skip);
    }
    return portal;
}

ReservationDto reservationFromPatientJson(const core::JsonReader &r, const std::optional<ProfessionalDto> &professional)
{
    ReservationDto::Fields f;
    f.id = r.req<QString>("id");
    f.practiceId = professional ? professional->practiceId() : QString();
    f.startDate = portalInstant(r, "startUtc", "startDate");
    f.endDate = portalInstant(r, "endUtc", "endDate");
    f.status = static_cast<ReservationStatus>(r.req<int>("status"));
    if (professional)
        f.professionalId = professional->id();
    f.number = r.opt<int>("number").value_or(0);
    // An absent modality becomes code 0, which counts as in person, since only code 1 is online.
    f.modality = static_cast<Modality>(r.opt<int>("modality").value_or(0));
    // The local day and times are carried beside the UTC instants without being compared with
    // them.
    f.localDate = r.optDate("localDate");
    f.localStart = r.opt<QString>("localStart");
    f.localEnd = r.opt<QString>("localEnd");
    return ReservationDto(std::move(f));
}

ReservationDto reservationFromPatientJson(const core::Json &reservation,
                                          const std::optional<ProfessionalDto> &professional)
{
    return reservationFromPatientJson(core::JsonReader(reservation), professional);
}

} // namespace models
