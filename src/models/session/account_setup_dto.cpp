/*
 * Reads the two replies of the account setup calls. Each JSON overload wraps its argument in a
 * reader and passes it to the reader overload. The status keeps four flags; the application reply
 * yields an empty object once its keys are checked.
 */
#include "models/session/account_setup_dto.h"

namespace models {

AccountSetupStatusDto AccountSetupStatusDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

AccountSetupStatusDto AccountSetupStatusDto::fromJson(const core::JsonReader &r)
{
    // The results are dropped on purpose: the calls are here for their kind check, which would
    // vanish with them.
    r.opt<QString>("accountKind");
    r.opt<bool>("isInReview");
    Fields f;
    f.isPatient = r.opt<bool>("isPatient").value_or(false);
    f.isTherapist = r.opt<bool>("isTherapist").value_or(false);
    f.needsRoleChoice = r.opt<bool>("needsRoleChoice").value_or(false);
    f.isRejected = r.opt<bool>("isRejected").value_or(false);
    return AccountSetupStatusDto(f);
}

ApplyAsTherapistResultDto ApplyAsTherapistResultDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

ApplyAsTherapistResultDto ApplyAsTherapistResultDto::fromJson(const core::JsonReader &r)
{
    // Same check without keeping, run over six text keys.
    for (const char *key : {"fullName", "email", "phoneNumber", "numeroCajaProfesional", "documentoIdentidad",
                            "professionalSlug"})
        r.opt<QString>(key);
    return ApplyAsTherapistResultDto();
}

} // namespace models
