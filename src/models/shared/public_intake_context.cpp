/*
 * Reads the therapist and the intake form from one reply and, between the two, sets the clinic
 * time zone that ClinicTime holds outside this object. Reading a context therefore has an effect
 * beyond its result.
 */
#include "models/shared/public_intake_context.h"

#include "time/clinic_time.h"

#include <utility>

namespace models {

PublicIntakeContext::PublicIntakeContext(ProfessionalDto professional, FormularioAdmision formulario)
    : _professional(std::move(professional)), _formulario(std::move(formulario))
{
}

PublicIntakeContext PublicIntakeContext::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

PublicIntakeContext PublicIntakeContext::fromJson(const core::JsonReader &r)
{
    // The zone is taken from this local before it is moved into the result below.
    ProfessionalDto professional = ProfessionalDto::fromPublicJson(r.obj("professional"));
    // Times on the patient's screens are the therapist's clinic times.
    ClinicTime::setTimeZoneId(professional.timeZoneId().value_or(QString()));
    FormularioAdmision formulario = FormularioAdmision::fromJson(r.obj("formulario"));
    return PublicIntakeContext(std::move(professional), std::move(formulario));
}

} // namespace models
