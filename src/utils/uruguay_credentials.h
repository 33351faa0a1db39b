#pragma once

#include "app_export.h"

#include <QString>

class QRegularExpression;

namespace utils {

// The Uruguayan rules for a therapist's credentials, and the digit filter and
// name check both countries share. Checks never fail: they answer false.
class APP_EXPORT UruguayCredentials
{
public:
    UruguayCredentials() = delete;

    // The ASCII digits 0 to 9 of the text, in order; everything else dropped.
    static QString digitsOnly(const QString &text);

    // The cédula's check digit: 7 or 8 digits, padded on the left to 8, the
    // first seven weighted 2, 9, 8, 7, 6, 3, 4; the check digit is
    // (10 - sum mod 10) mod 10 and must equal the eighth.
    static bool isValidCedula(const QString &text);
    // The caja profesional number: 4 to 8 digits once separators are dropped.
    static bool isValidNumeroCaja(const QString &text);
    // A mobile: "9" and seven more digits, after an optional "598" and one
    // optional leading "0".
    static bool isValidUyMobile(const QString &text);
    // At least two words and three characters once white space is collapsed.
    static bool isValidFullName(const QString &text);
    // "+598" and the national mobile number ("+59891234567").
    static QString normalizePhoneForApi(const QString &text);

    // The national number: the digits less a leading "598" and one leading "0".
    static QString nationalMobileDigits(const QString &text);

private:
    static const QRegularExpression &_cajaDigits();
    static const QRegularExpression &_mobileDigits();
};

} // namespace utils
