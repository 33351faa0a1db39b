#pragma once

// The regular-expression engine refuses texts with unpaired UTF-16
// surrogates (nothing matches, nothing is replaced). Such a code unit can
// only come from a broken paste and would become U+FFFD on its way to the
// server anyway, so the note texts replace it up front.

#include <QString>

namespace ui {

inline QString withValidSurrogates(const QString &text)
{
    const qsizetype n = text.size();
    auto unpairedAt = [&](qsizetype i) {
        const QChar c = text[i];
        if (c.isHighSurrogate())
            return i + 1 >= n || !text[i + 1].isLowSurrogate();
        if (c.isLowSurrogate())
            return i == 0 || !text[i - 1].isHighSurrogate();
        return false;
    };
    qsizetype first = 0;
    while (first < n && !unpairedAt(first))
        ++first;
    if (first == n)
        return text;
    QString fixed = text;
    for (qsizetype i = first; i < n; ++i) {
        if (unpairedAt(i))
            fixed[i] = QChar::ReplacementCharacter;
    }
    return fixed;
}

} // namespace ui
