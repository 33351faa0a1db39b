#pragma once

#include "app_export.h"

#include <QString>

namespace utils {

// The countries a therapist can work in. The API receives the code ("UY",
// "AR") as the applicant's country.
enum class TherapistCountry { uy, ar };

// "UY" / "AR".
APP_EXPORT QString therapistCountryCode(TherapistCountry country);
// Argentina when the code, trimmed and in capitals, is "AR"; Uruguay for
// anything else, the empty code included.
APP_EXPORT TherapistCountry therapistCountryFromCode(const QString &code);
// "TherapistCountry.uy" / "TherapistCountry.ar".
APP_EXPORT QString therapistCountryText(TherapistCountry country);

} // namespace utils
