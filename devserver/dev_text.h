#pragma once

#include <QString>

// Lengths of typed text as the person who typed it counts them: whole
// characters (an emoji with its skin tone or joiners, a letter with its
// combining accent, a flag count once), as the application counts its own
// limits. Counting UTF-16 units would refuse text the application accepts.
namespace devtext {

qsizetype wholeCharacters(const QString &text);

// `text` cut after `limit` whole characters; unchanged when it holds no more.
QString firstWholeCharacters(const QString &text, qsizetype limit);

} // namespace devtext
