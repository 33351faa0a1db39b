#pragma once

#include "app_export.h"
#include "utils/therapist_country.h"

#include <QString>
#include <QStringList>

#include <optional>

class QRegularExpression;

namespace utils {

// The checks and API normalisations of a therapist's credentials that depend
// on the country: identity document, professional registration and mobile
// phone. Checks never fail: they answer false.
class APP_EXPORT TherapistCredentials
{
public:
    TherapistCredentials() = delete;

    // The country guessed from the device: the current locale, then the
    // preferred locales in order, the first with region AR or UY decides;
    // otherwise Argentina when the device's zone is an Argentine one.
    static TherapistCountry detectFromPlatform();
    // The same rule over given locale names ("es_AR", "es-UY", "es-Latn-AR")
    // and a zone name, so it can be checked without touching the device.
    static TherapistCountry detectFrom(const QStringList &localeNames, const QString &timeZoneName);
    // The region subtag of a locale name in capitals ("AR" for "es_AR.UTF-8"),
    // empty when it has none.
    static QString regionOf(const QString &localeName);

    static bool isValidDocument(const QString &text, TherapistCountry country);
    static bool isValidArDni(const QString &text);
    // A warning for an 8-digit Uruguayan cédula whose check digit does not
    // match. The document still counts as valid: people mistype, and the
    // registry is what decides.
    static std::optional<QString> documentHint(const QString &text, TherapistCountry country);

    static bool isValidLicense(const QString &text, TherapistCountry country);
    static bool isValidArMatricula(const QString &text);

    static bool isValidPhone(const QString &text, TherapistCountry country);
    static bool isValidArMobile(const QString &text);

    // Argentina: trimmed, white space collapsed, letters and dots as typed.
    // Uruguay: the digits.
    static QString normalizeLicenseForApi(const QString &text, TherapistCountry country);
    // Argentina: the ten national digits, without country code. Uruguay:
    // "+598" and the national number.
    static QString normalizePhoneForApi(const QString &text, TherapistCountry country);

private:
    static bool hasAllTheSameDigit(const QString &digits);
    static QString arNationalMobileDigits(const QString &text);

    static const QRegularExpression &_arDni();
    static const QRegularExpression &_arMatricula();
    static const QRegularExpression &_arMobile();
};

} // namespace utils
