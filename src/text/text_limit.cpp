#include "text/text_limit.h"

#include <QTextBoundaryFinder>

namespace ui {

namespace {

// The end of the `limit`-th whole character, or the text's size when it
// holds fewer.
qsizetype endOfCharacter(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return 0;
    // Never more characters than UTF-16 units: a short text is never walked.
    if (text.size() <= limit)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype counted = 0;
    qsizetype end = 0;
    while (counted < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text.size();
        end = next;
        ++counted;
    }
    return end;
}

} // namespace

qsizetype wholeCharacterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString firstWholeCharacters(const QString &text, qsizetype limit)
{
    return text.left(endOfCharacter(text, limit));
}

LimitedText limitWholeCharacters(const QString &text, qsizetype limit)
{
    const qsizetype end = endOfCharacter(text, limit);
    if (end >= text.size())
        return {text, false};
    return {text.left(end), true};
}

QString textCutNotice(qsizetype limit)
{
    return QStringLiteral("Se recortó el texto: el máximo es %1 caracteres.").arg(limit);
}

} // namespace ui
