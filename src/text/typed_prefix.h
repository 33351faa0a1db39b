#pragma once

// A field's fixed prefix ("+598", "$") and what is typed after it: a person
// who types the whole international number ("+598 99 123 456", "598 99…",
// "00598 99…") has typed the prefix already, and the field shows it once.

#include <QString>

namespace ui {

// Whether `typed` already begins with `prefix`, blanks aside; a country code
// ("+" and digits) counts as typed also without its "+" or with "00" for it.
inline bool typedCarriesPrefix(const QString &typed, const QString &prefix)
{
    QString compact;
    compact.reserve(typed.size());
    for (const QChar c : typed)
        if (!c.isSpace() && c != QLatin1Char('-'))
            compact.append(c);
    const QString wanted = QString(prefix).remove(QLatin1Char(' '));
    if (wanted.isEmpty() || compact.isEmpty())
        return false;
    if (compact.startsWith(wanted))
        return true;
    if (!wanted.startsWith(QLatin1Char('+')) || wanted.size() < 2)
        return false;
    const QString digits = wanted.mid(1);
    return compact.startsWith(digits) || compact.startsWith(QStringLiteral("00") + digits);
}

// The number as stored: with the country code once, whether or not it was typed.
inline QString withCountryCode(const QString &typed, const QString &code)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('+')))
        return trimmed;
    if (typedCarriesPrefix(trimmed, code))
        return QLatin1Char('+') + (trimmed.startsWith(QStringLiteral("00")) ? trimmed.mid(2) : trimmed);
    return code + QLatin1Char(' ') + trimmed;
}

} // namespace ui
