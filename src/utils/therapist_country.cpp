/*
 * Turns the country enum into its code or its qualified name and reads a code back; Uruguay is the
 * fallback in each function, so no input is reported as an error.
 */
#include "utils/therapist_country.h"

namespace utils {

QString therapistCountryCode(TherapistCountry country)
{
    return country == TherapistCountry::ar ? QStringLiteral("AR") : QStringLiteral("UY");
}

TherapistCountry therapistCountryFromCode(const QString &code)
{
    return code.trimmed().toUpper() == QLatin1String("AR") ? TherapistCountry::ar : TherapistCountry::uy;
}

QString therapistCountryText(TherapistCountry country)
{
    return country == TherapistCountry::ar ? QStringLiteral("TherapistCountry.ar")
                                           : QStringLiteral("TherapistCountry.uy");
}

} // namespace utils
