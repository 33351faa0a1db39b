/*
 * Walks the text once, counting open brackets, and turns plain spaces inside them into U+00A0; a
 * stray ")" changes nothing.
 */
#include "text/whole_brackets.h"

#include <algorithm>

namespace ui {

QString keepBracketsWhole(QString text)
{
    int depth = 0;
    for (QChar &c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = std::max(0, depth - 1);
        else if (depth > 0 && c == QLatin1Char(' '))
            c = QChar(0x00A0);
    }
    return text;
}

} // namespace ui
