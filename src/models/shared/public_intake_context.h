#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/formulario_admision.h"
#include "models/shared/professional_dto.h"

namespace models {

// What a therapist's public intake link opens: the therapist's public profile
// and the intake form to fill. Read-only: it is read from the reply and held
// by the booking flow as it is, so it has no writer and no value equality.
class APP_EXPORT PublicIntakeContext
{
public:
    // Reads the therapist first and makes the therapist's zone the clinic's
    // zone, then the form. A missing or non-object `professional` or
    // `formulario`, or any failure of their readers, throws
    // core::JsonTypeError (or TipoPreguntaError); a form that fails leaves the
    // zone already set.
    static PublicIntakeContext fromJson(const core::Json &json);
    static PublicIntakeContext fromJson(const core::JsonReader &r);

    const ProfessionalDto &professional() const { return _professional; }
    const FormularioAdmision &formulario() const { return _formulario; }

private:
    PublicIntakeContext(ProfessionalDto professional, FormularioAdmision formulario);

    ProfessionalDto _professional;
    FormularioAdmision _formulario;
};

} // namespace models
