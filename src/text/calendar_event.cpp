/*
 * Serialises one appointment to iCalendar text. Each property is built as one logical line, with
 * free text escaped and instants converted to UTC, and only then folded and ended with CRLF.
 * Folding comes last because the backslashes added by escaping count towards the line length.
 */
#include "text/calendar_event.h"

#include <QStringList>

namespace {

// The quoted Z is a literal and converts nothing, so toUTC() must come first: 14:30 at UTC-3 ends
// in T173000Z.
QString utcStamp(const QDateTime &instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// Lines longer than 75 octets continue on the next line after a CRLF and a
// space; a character is never split between lines.
QString folded(const QString &line)
{
    QString out;
    int octets = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A surrogate pair is measured and copied as one unit, since half of it has no valid UTF-8
        // form.
        const bool pair = line[i].isHighSurrogate() && i + 1 < line.size();
        const QString unit = pair ? line.mid(i, 2) : QString(line[i]);
        const int size = int(unit.toUtf8().size());
        if (octets + size > 75) {
            out += QStringLiteral("\r\n ");
            // The leading space counts towards the new line: 80 ASCII characters give a line of 75
            // octets and one of 6.
            octets = 1;
        }
        out += unit;
        octets += size;
        if (pair)
            ++i;
    }
    return out;
}

} // namespace

QString CalendarEvent::escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char(';'))
            out += QStringLiteral("\\;");
        else if (c == QLatin1Char(','))
            out += QStringLiteral("\\,");
        else if (c == QLatin1Char('\r')) {
            // CRLF is consumed as a single break, so it yields one \n escape and not two; a lone
            // CR yields one as well.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

QString CalendarEvent::toIcs() const
{
    const QStringList lines{
        QStringLiteral("BEGIN:VCALENDAR"),
        QStringLiteral("VERSION:2.0"),
        QStringLiteral("PRODID:-//Halvora//Turnos//ES"),
        QStringLiteral("CALSCALE:GREGORIAN"),
        QStringLiteral("METHOD:PUBLISH"),
        QStringLiteral("BEGIN:VEVENT"),
        QStringLiteral("UID:") + escapeText(uid),
        QStringLiteral("DTSTAMP:") + utcStamp(stampUtc),
        QStringLiteral("DTSTART:") + utcStamp(startUtc),
        QStringLiteral("DTEND:") + utcStamp(endUtc),
        QStringLiteral("SUMMARY:") + escapeText(summary),
        QStringLiteral("DESCRIPTION:") + escapeText(description),
        QStringLiteral("END:VEVENT"),
        QStringLiteral("END:VCALENDAR"),
    };
    QString out;
    for (const QString &line : lines)
        out += folded(line) + QStringLiteral("\r\n");
    return out;
}
