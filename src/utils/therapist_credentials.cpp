/*
 * Guesses the therapist's country from the device, then checks and normalizes document, licence
 * and phone by that country's rules. The Argentine rules are the three patterns at the end,
 * applied to text that has first been reduced to digits or had its blanks collapsed. The Uruguayan
 * ones are left to UruguayCredentials, except for the document, whose length is checked here.
 * Checking and normalizing are separate calls, and normalizing does not reject bad input.
 */
#include "utils/therapist_credentials.h"

#include "time/clinic_time.h"
#include "utils/uruguay_credentials.h"

#include <QLocale>
#include <QRegularExpression>

namespace utils {

TherapistCountry TherapistCredentials::detectFromPlatform()
{
    const QLocale system = QLocale::system();
    QStringList candidates{system.name()};
    candidates += system.uiLanguages();
    // The device zone comes through the same seam as the clinic clock, so a test can pin it.
    return detectFrom(candidates, QString::fromUtf8(ClinicTime::deviceZone().id()));
}

TherapistCountry TherapistCredentials::detectFrom(const QStringList &localeNames, const QString &timeZoneName)
{
    // The first locale that names either country wins and others are passed over: "es_ES" followed
    // by "es_UY" gives Uruguay, even in an Argentine time zone. The zone counts only when no
    // locale decides.
    for (const QString &name : localeNames) {
        const QString region = regionOf(name);
        if (region == QLatin1String("AR"))
            return TherapistCountry::ar;
        if (region == QLatin1String("UY"))
            return TherapistCountry::uy;
    }
    if (timeZoneName.contains(QLatin1String("Argentina")) || timeZoneName.contains(QLatin1String("Buenos_Aires")))
        return TherapistCountry::ar;
    return TherapistCountry::uy;
}

// Gives the region in capitals, or an empty text: "es_AR.UTF-8" and "es-Latn-AR" both give "AR".
// The language is skipped because "ar" alone means Arabic, not Argentina.
QString TherapistCredentials::regionOf(const QString &localeName)
{
    // POSIX names carry an encoding and a modifier ("es_AR.UTF-8@euro").
    QString name = localeName;
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        name.truncate(cut);
    const QStringList subtags = name.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    static const QRegularExpression region(QStringLiteral("^(?:[A-Za-z]{2}|[0-9]{3})$"));
    // The first subtag is the language; a four-letter script may come before the region.
    for (qsizetype i = 1; i < subtags.size(); ++i) {
        if (region.match(subtags.at(i)).hasMatch())
            return subtags.at(i).toUpper();
        // Anything else ends the search, so a two-letter piece further on, as in "es-x-ar", is not
        // taken for a region.
        if (subtags.at(i).size() != 4)
            break;
    }
    return {};
}

bool TherapistCredentials::isValidDocument(const QString &text, TherapistCountry country)
{
    if (country == TherapistCountry::ar)
        return isValidArDni(text);
    // The check digit is not tested here; a wrong one only brings up documentHint.
    const QString digits = UruguayCredentials::digitsOnly(text);
    return (digits.size() == 7 || digits.size() == 8) && !hasAllTheSameDigit(digits);
}

bool TherapistCredentials::isValidArDni(const QString &text)
{
    const QString digits = UruguayCredentials::digitsOnly(text);
    return _arDni().match(digits).hasMatch() && !hasAllTheSameDigit(digits);
}

std::optional<QString> TherapistCredentials::documentHint(const QString &text, TherapistCountry country)
{
    if (country != TherapistCountry::uy)
        return std::nullopt;
    // Only eight digits that pass isValidDocument get the hint, so a repeated digit such as
    // "11111111", already refused there, does not get it too.
    if (UruguayCredentials::digitsOnly(text).size() == 8 && !UruguayCredentials::isValidCedula(text)
        && isValidDocument(text, country))
        return QStringLiteral("Revisá el dígito verificador de la cédula.");
    return std::nullopt;
}

bool TherapistCredentials::isValidLicense(const QString &text, TherapistCountry country)
{
    return country == TherapistCountry::ar ? isValidArMatricula(text) : UruguayCredentials::isValidNumeroCaja(text);
}

bool TherapistCredentials::isValidArMatricula(const QString &text)
{
    // The length is limited after collapsing blanks, and separately from the pattern, which allows
    // any number of dots between prefix and digits.
    const QString collapsed = text.simplified();
    if (collapsed.isEmpty() || collapsed.size() > 24)
        return false;
    return _arMatricula().match(collapsed).hasMatch();
}

bool TherapistCredentials::isValidPhone(const QString &text, TherapistCountry country)
{
    return country == TherapistCountry::ar ? isValidArMobile(text) : UruguayCredentials::isValidUyMobile(text);
}

bool TherapistCredentials::isValidArMobile(const QString &text)
{
    return _arMobile().match(arNationalMobileDigits(text)).hasMatch();
}

QString TherapistCredentials::normalizeLicenseForApi(const QString &text, TherapistCountry country)
{
    // The Argentine licence keeps its prefix, in the same collapsed form that isValidArMatricula
    // tests.
    return country == TherapistCountry::ar ? text.simplified() : UruguayCredentials::digitsOnly(text);
}

QString TherapistCredentials::normalizePhoneForApi(const QString &text, TherapistCountry country)
{
    return country == TherapistCountry::ar ? arNationalMobileDigits(text)
                                           : UruguayCredentials::normalizePhoneForApi(text);
}

bool TherapistCredentials::hasAllTheSameDigit(const QString &digits)
{
    // Empty text counts as not repeated; the callers refuse it by its length.
    if (digits.isEmpty())
        return false;
    const QChar first = digits.front();
    for (const QChar c : digits) {
        if (c != first)
            return false;
    }
    return true;
}

// Strips the prefixes from the outside in, so the order matters: "+54 9 11 5555 0000" becomes
// "91155550000" and then "1155550000". The 9 is dropped only from eleven digits, which leaves a
// ten-digit number starting with 9 whole. A leading 0 goes last: "011 5555 0000" gives the same
// result.
QString TherapistCredentials::arNationalMobileDigits(const QString &text)
{
    QString digits = UruguayCredentials::digitsOnly(text);
    if (digits.startsWith(QLatin1String("54")))
        digits.remove(0, 2);
    // The mobile "9" that goes between the country code and the area code.
    if (digits.startsWith(QLatin1Char('9')) && digits.size() == 11)
        digits.remove(0, 1);
    if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits;
}

// Like the two patterns below, built at the first call and then shared.
const QRegularExpression &TherapistCredentials::_arDni()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{7,8}$"));
    return pattern;
}

const QRegularExpression &TherapistCredentials::_arMatricula()
{
    // The prefix is optional and may have dots or blanks: "M.N. 12345", "mp 1234" and "12345"
    // match, but "12.345" does not, since the digits must be unbroken.
    static const QRegularExpression pattern(QStringLiteral("^(?:(?:M\\.?\\s*[NP]\\.?)[\\s.]*)?\\d{2,10}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &TherapistCredentials::_arMobile()
{
    // Ten digits without a leading 0, the form arNationalMobileDigits leaves.
    static const QRegularExpression pattern(QStringLiteral("^[1-9]\\d{9}$"));
    return pattern;
}

} // namespace utils
