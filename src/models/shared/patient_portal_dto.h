#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/patient_side/client_chat_message.h"
#include "models/shared/formulario_admision.h"
#include "models/shared/professional_dto.h"
#include "models/shared/reservation_dto.h"

#include <QList>
#include <QString>

#include <optional>

namespace models {

// Everything the patient portal shows about the signed-in patient: the
// therapist (when the patient has one), the intake form, the completed
// intake, the appointments and the patient's name. Read-only: it is read from
// the reply and held by the booking flow as it is, so it has no writer and no
// value equality.
class APP_EXPORT PatientPortalDto
{
public:
    // The portal reply (an empty object when the reply had no body). Values
    // of the wrong kind under `professional`, `formulario`, `completedIntake`
    // and `reservations` are left out, but an object that is there is read
    // strictly. With a therapist in it, the therapist's zone becomes the
    // clinic's zone. Throws core::JsonTypeError, TipoPreguntaError or
    // core::FormatError (an appointment time that is no timestamp).
    static PatientPortalDto fromJson(const core::Json &json);
    static PatientPortalDto fromJson(const core::JsonReader &r);

    const std::optional<ProfessionalDto> &professional() const { return _professional; }
    const std::optional<FormularioAdmision> &formulario() const { return _formulario; }
    const std::optional<QString> &patientName() const { return _patientName; }
    bool hasCompletedIntake() const { return _hasCompletedIntake; }
    const std::optional<RespuestaFormularioDto> &completedIntake() const { return _completedIntake; }
    const QList<ReservationDto> &reservations() const { return _reservations; }

private:
    PatientPortalDto() = default;

    std::optional<ProfessionalDto> _professional;
    std::optional<FormularioAdmision> _formulario;
    std::optional<QString> _patientName;
    bool _hasCompletedIntake = false;
    std::optional<RespuestaFormularioDto> _completedIntake;
    QList<ReservationDto> _reservations;
};

// One appointment of the portal reply. The portal sends times under
// `startUtc`/`endUtc` (or `startDate`/`endDate`), read as UTC; the practice
// and professional come from the portal's therapist; a portal appointment
// never carries a price, a deposit or series data.
APP_EXPORT ReservationDto reservationFromPatientJson(const core::JsonReader &reservation,
                                                     const std::optional<ProfessionalDto> &professional);
APP_EXPORT ReservationDto reservationFromPatientJson(const core::Json &reservation,
                                                     const std::optional<ProfessionalDto> &professional);

} // namespace models
