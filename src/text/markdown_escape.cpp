#include "text/markdown_escape.h"

#include "text/note_markdown.h"

#include <algorithm>

namespace ui {

bool isMarkdownEscapable(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'!' && u <= u'/') || (u >= u':' && u <= u'@') || (u >= u'[' && u <= u'`')
           || (u >= u'{' && u <= u'~');
}

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The length of a character reference ("&amp;", "&#233;", "&#x1F600;")
// starting at `at`, or 0 when none starts there.
qsizetype entityLengthAt(QStringView text, qsizetype at)
{
    const qsizetype n = text.size();
    if (at >= n || text[at] != u'&')
        return 0;
    qsizetype i = at + 1;
    if (i < n && text[i] == u'#') {
        ++i;
        const bool hex = i < n && (text[i] == u'x' || text[i] == u'X');
        if (hex)
            ++i;
        const qsizetype digitsFrom = i;
        while (i < n && i - digitsFrom < 8 && (hex ? isHexDigit(text[i]) : isAsciiDigit(text[i])))
            ++i;
        if (i == digitsFrom)
            return 0;
    } else {
        const qsizetype nameFrom = i;
        if (i >= n || !isAsciiLetter(text[i]))
            return 0;
        while (i < n && i - nameFrom < 32 && (isAsciiLetter(text[i]) || isAsciiDigit(text[i])))
            ++i;
    }
    return i < n && text[i] == u';' ? i + 1 - at : 0;
}

// The position of the character that would start a block at `from` (after
// the line's indentation): "#" of a heading, ">" of a quote, "-", "+" of a
// bullet, the "." or ")" of a numbered item, "=" or "-" of an underline; -1
// when nothing there starts one. "*", "_", "`", "~", "|" and "[" are
// escaped wherever they stand.
qsizetype blockMarkerAt(QStringView text, qsizetype from)
{
    const qsizetype n = text.size();
    if (from >= n)
        return -1;
    auto blankOrEnd = [&](qsizetype i) { return i >= n || isBlank(text[i]); };
    const QChar c = text[from];
    if (c == u'#') {
        qsizetype i = from;
        while (i < n && text[i] == u'#')
            ++i;
        return i - from <= 6 && blankOrEnd(i) ? from : -1;
    }
    if (c == u'>')
        return from;
    if (c == u'+')
        return blankOrEnd(from + 1) ? from : -1;
    if (c == u'-')
        return blankOrEnd(from + 1) || text[from + 1] == u'-' ? from : -1;
    if (c == u'=') {
        for (qsizetype i = from; i < n; ++i) {
            if (text[i] != u'=' && !isBlank(text[i]))
                return -1;
        }
        return from;
    }
    if (isAsciiDigit(c)) {
        qsizetype i = from;
        while (i < n && isAsciiDigit(text[i]) && i - from < 9)
            ++i;
        if (i < n && (text[i] == u'.' || text[i] == u')') && blankOrEnd(i + 1))
            return i;
    }
    return -1;
}

} // namespace

QString escapeMarkdownText(QStringView text, MarkdownTextPlace place)
{
    const qsizetype n = text.size();
    QString out;
    out.reserve(n + 8);
    qsizetype start = 0;
    qsizetype blockMarker = -1;
    if (place.atBlockStart) {
        qsizetype indent = 0;
        int columns = 0;
        while (indent < n && isBlank(text[indent])) {
            columns += text[indent] == u'\t' ? 4 : 1;
            ++indent;
        }
        if (columns >= 4) {
            // Four columns of indentation would make the line a code block;
            // a blank written as a character reference keeps it a paragraph.
            out += text[0] == u'\t' ? QStringLiteral("&#9;") : QStringLiteral("&#32;");
            start = 1;
        } else {
            blockMarker = blockMarkerAt(text, indent);
        }
    }

    for (qsizetype i = start; i < n; ++i) {
        const QChar c = text[i];
        const QChar previous = i > 0 ? text[i - 1] : place.before;
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        bool escape = i == blockMarker;
        switch (c.unicode()) {
        case u'\\':
            // Before punctuation it would escape it; at the end of the piece
            // it could escape a marker or break the line.
            escape = next.isNull() || isMarkdownEscapable(next);
            break;
        case u'~':
            // Next to a strikethrough's own tildes an escaped one still
            // counts as one of them; a character reference does not.
            if ((i == 0 && previous == u'~') || next.isNull()) {
                out += QStringLiteral("&#126;");
                continue;
            }
            escape = true;
            break;
        case u'[':
        case u']':
            if (place.inLinkText) {
                out += c == u'[' ? QStringLiteral("&#91;") : QStringLiteral("&#93;");
                continue;
            }
            escape = true;
            break;
        case u'*':
        case u'`':
        case u'|':
            escape = true;
            break;
        case u'_':
            // Inside a word an underscore never opens or closes emphasis.
            escape = !(previous.isLetterOrNumber() && next.isLetterOrNumber());
            break;
        case u'<':
            // Only a letter, "/", "!" or "?" after it starts a tag or an autolink.
            escape = next.isNull() || isAsciiLetter(next) || next == u'/' || next == u'!' || next == u'?';
            break;
        case u'&':
            escape = entityLengthAt(text, i) > 0;
            break;
        default:
            break;
        }
        if (escape)
            out += u'\\';
        out += c;
    }
    return out;
}

QString unescapeMarkdownText(QStringView text)
{
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < n && isMarkdownEscapable(text[i + 1])) {
            out += text[++i];
            continue;
        }
        if (const qsizetype length = entityLengthAt(text, i); length > 0) {
            out += markdownEntityText(text.sliced(i, length).toUtf8());
            i += length - 1;
            continue;
        }
        out += c;
    }
    return out;
}

QString markdownDestination(const QString &url)
{
    int depth = 0;
    bool angle = false;
    for (const QChar c : url) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            angle = true;
        else if (c == u'<' || c == u'>' || c.isSpace() || c.unicode() < 0x20)
            angle = true;
    }
    angle = angle || depth != 0;
    QString out;
    out.reserve(url.size() + 2);
    if (angle) {
        out += u'<';
        for (const QChar c : url) {
            if (c == u'<' || c == u'>' || c == u'\\')
                out += u'\\';
            out += c == u'\n' || c == u'\r' ? u' ' : c;
        }
        out += u'>';
        return out;
    }
    for (qsizetype i = 0; i < url.size(); ++i) {
        if (url[i] == u'\\' && (i + 1 == url.size() || isMarkdownEscapable(url[i + 1])))
            out += u'\\';
        out += url[i];
    }
    return out;
}

QString markdownCodeSpan(const QString &code)
{
    qsizetype longest = 0;
    qsizetype current = 0;
    bool onlySpaces = true;
    for (const QChar c : code) {
        current = c == u'`' ? current + 1 : 0;
        longest = std::max(longest, current);
        onlySpaces = onlySpaces && c == u' ';
    }
    const QString fence(longest + 1, u'`');
    // A reader takes one space off each side when both are there, so a
    // padded span keeps backticks at its edges apart from the fence and
    // keeps spaces typed at both edges.
    const bool pad = code.startsWith(u'`') || code.endsWith(u'`')
                     || (!onlySpaces && code.startsWith(u' ') && code.endsWith(u' '));
    return pad ? fence + u' ' + code + u' ' + fence : fence + code + fence;
}

} // namespace ui
