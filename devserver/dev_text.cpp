/*
 * Counts and cuts text by stepping along Qt's grapheme boundaries, so a cut never lands inside a
 * character made of several UTF-16 units.
 */
#include "dev_text.h"

#include <QTextBoundaryFinder>

namespace devtext {

qsizetype wholeCharacters(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString firstWholeCharacters(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype end = 0;
    // A limit of zero or less skips the loop and gives an empty text.
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++count;
    }
    return text.left(end);
}

} // namespace devtext
