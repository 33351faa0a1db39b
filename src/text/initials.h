#pragma once

// Initials of a person's name for avatars and rows: the first letter of each
// of the first words, upper-cased; a word without a letter (an emoji, a
// symbol, a number) gives none, so "🌸 Valentina Rodríguez" reads "VR". A whole character is what a reader
// sees as one (a grapheme cluster): "É" typed as "E" plus a combining accent,
// an emoji with its skin tone or joiners, a flag of two regional letters.
// Taking one UTF-16 unit instead cuts such a character in half and draws a
// replacement glyph.

#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace ui {

enum class InitialsFrom {
    // The first character of each word, whatever it is ("😀" for an emoji).
    anyCharacter,
    // The first letter of each word; words without one are skipped
    // ("(Ana)" gives "A", "42" nothing).
    letters,
};

// The first whole character of `text` (empty for an empty text).
QString firstCharacter(const QString &text);

// The first letter of `text`, as a whole character with its accents; what
// comes before it (emoji, symbols, digits, blanks) is skipped. Empty when
// the text holds no letter.
QString firstLetter(const QString &text);

// Up to `maxWords` initials of the words of `name` (split at white space);
// empty when there are none.
QString initialsOf(const QString &name, int maxWords = 2, InitialsFrom from = InitialsFrom::letters);

namespace initials_detail {

// White space as the names' words are split at: the ASCII blanks (space, tab,
// line and page breaks). A plain scan, not a regular expression: the shell
// asks for initials while starting, and the expression engine is not
// otherwise needed there.
inline bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

} // namespace initials_detail

// The words of `text`, split at runs of white space; no empty words.
inline QStringList blankSeparatedWords(const QString &text)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || initials_detail::isBlank(text.at(i));
        if (blank && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

namespace initials_detail {

// The whole character that starts at `start`, or its length when it ends the text.
inline qsizetype characterEnd(const QString &text, qsizetype start)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(start);
    const qsizetype end = finder.toNextBoundary();
    return end < 0 ? text.size() : end;
}

inline QString firstLetter(const QString &word)
{
    qsizetype start = 0;
    while (start < word.size()) {
        const qsizetype end = characterEnd(word, start);
        const QString character = word.mid(start, end - start);
        const char32_t base = character.toUcs4().value(0);
        if (QChar::isLetter(base))
            return character;
        start = end;
    }
    return {};
}

} // namespace initials_detail

inline QString firstCharacter(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.left(initials_detail::characterEnd(text, 0));
}

inline QString firstLetter(const QString &text)
{
    return initials_detail::firstLetter(text);
}

inline QString initialsOf(const QString &name, int maxWords, InitialsFrom from)
{
    QString initials;
    int taken = 0;
    for (const QString &word : blankSeparatedWords(name)) {
        if (taken >= maxWords)
            break;
        const QString character = from == InitialsFrom::letters ? initials_detail::firstLetter(word) : firstCharacter(word);
        if (character.isEmpty())
            continue;
        initials += character.toUpper();
        ++taken;
    }
    return initials;
}

} // namespace ui
