/*
 * Checks and normalises Uruguayan credentials by first reducing the typed text to its digits, so
 * dots, dashes and spaces never affect the result. Phone checking and phone formatting share the
 * same national form, but formatting does not validate: call isValidUyMobile() first where that
 * matters.
 */
#include "utils/uruguay_credentials.h"

#include <QRegularExpression>

namespace utils {

QString UruguayCredentials::digitsOnly(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        // QChar::isDigit() would also let through digits of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

bool UruguayCredentials::isValidCedula(const QString &text)
{
    const QString digits = digitsOnly(text);
    if (digits.size() < 7 || digits.size() > 8)
        return false;
    const QString padded = digits.rightJustified(8, QLatin1Char('0'));
    static constexpr int weights[7] = {2, 9, 8, 7, 6, 3, 4};
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += padded.at(i).digitValue() * weights[i];
    // For 1.234.567-2 the sum is 148, so 10 - 8 gives 2, which matches. The outer modulo turns 10
    // into 0 when the sum is a multiple of ten.
    const int checkDigit = (10 - sum % 10) % 10;
    return checkDigit == padded.at(7).digitValue();
}

bool UruguayCredentials::isValidNumeroCaja(const QString &text)
{
    return _cajaDigits().match(digitsOnly(text)).hasMatch();
}

bool UruguayCredentials::isValidUyMobile(const QString &text)
{
    return _mobileDigits().match(nationalMobileDigits(text)).hasMatch();
}

bool UruguayCredentials::isValidFullName(const QString &text)
{
    // simplified() trims and joins the words with single spaces, dropping empty parts.
    const QString name = text.simplified();
    return name.size() >= 3 && name.contains(QLatin1Char(' '));
}

QString UruguayCredentials::normalizePhoneForApi(const QString &text)
{
    return QStringLiteral("+598") + nationalMobileDigits(text);
}

QString UruguayCredentials::nationalMobileDigits(const QString &text)
{
    QString digits = digitsOnly(text);
    // The country code goes first, since the trunk "0" may follow it: "+598 091 234 567" becomes
    // "091234567", then "91234567".
    if (digits.startsWith(QLatin1String("598")))
        digits.remove(0, 3);
    if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits;
}

const QRegularExpression &UruguayCredentials::_cajaDigits()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4,8}$"));
    return pattern;
}

const QRegularExpression &UruguayCredentials::_mobileDigits()
{
    static const QRegularExpression pattern(QStringLiteral("^9\\d{7}$"));
    return pattern;
}

} // namespace utils
