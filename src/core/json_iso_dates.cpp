/*
 * Converts between Qt's date and time values and ISO-8601 text, using null strings and empty
 * optionals for input that has no valid value. Full timestamps go through parseIsoDateTime, which
 * tries a fixed-position scan first and falls back to a regular expression only when the scan
 * cannot decide. Both routes fill the same IsoDateTime, which keeps the wall-clock fields as
 * written and the zone as a separate, possibly absent, offset. parseIsoInstant and parseIsoDate
 * build on that result: one applies the offset, the other ignores it. The regular expressions are
 * function-local statics, each built on first use.
 */
#include "core/json.h"

#include <QRegularExpression>

// The texts of dates, times of day and instants as the server writes them
// (ISO-8601), and as request bodies and records write them back.

namespace core {

namespace {

// The ISO-8601 date-time grammar the server's timestamps follow: date, then
// optionally a time, then optionally a zone (only after a time).
const QRegularExpression &isoDateTimePattern()
{
    // The zone group sits inside the time group, so "2025-03-10Z" does not match. Separators are
    // optional: for "20250310" the year first takes six digits, then backs off to four so that
    // month and day can match.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
        "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?")));
    return pattern;
}

const QRegularExpression &zoneSuffixPattern()
{
    // A bare date does not match, because "-03-10" has a second dash where digits or a colon must
    // stand.
    static const QRegularExpression pattern(QStringLiteral("[+-][0-9]{2}:?[0-9]{2}\\z"));
    return pattern;
}

} // namespace

// ---- Dates, times of day and instants ------------------------------------------

QString formatInstant(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    const QDateTime utc = instant.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

QString formatDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString formatRecordDate(const QDate &date)
{
    // Without this check an invalid date would come out as the bare time suffix, since formatDate
    // returns an empty text for it.
    if (!date.isValid())
        return {};
    return formatDate(date) + QStringLiteral("T00:00:00.000");
}

QString formatTimeOfDay(const QTime &time)
{
    if (!time.isValid())
        return {};
    return QString::asprintf("%02d:%02d", time.hour(), time.minute());
}

namespace {

// Reads `count` ASCII digits at `at`; -1 when any is missing.
int digitsAt(const QString &text, qsizetype at, int count)
{
    // Positions past the end answer -1, so callers can read every field before checking the text's
    // length.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.at(at + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool charAt(const QString &text, qsizetype at, char16_t expected)
{
    return at < text.size() && text.at(at).unicode() == expected;
}

// Yes means the scan has settled the answer, even when that answer is an empty result for values
// out of range. No means the result must be ignored and the grammar asked.
enum class CommonForm { No, Yes };

// The shapes nearly every timestamp of the server has ("2025-03-10",
// "2025-03-10T13:00:00", "2025-03-10T13:00:00.1234567Z",
// "2025-03-10T10:00:00-03:00"), read without the regular expression: a page
// of appointments holds thousands. Anything else answers No and goes through
// the full grammar, which reads these shapes to the same fields.
CommonForm scanCommonForm(const QString &text, std::optional<IsoDateTime> &result)
{
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0 || !charAt(text, 4, u'-') || !charAt(text, 7, u'-'))
        return CommonForm::No;
    IsoDateTime parts;
    qsizetype at = 10;
    if (at < text.size()) {
        const int hour = digitsAt(text, 11, 2);
        const int minute = digitsAt(text, 14, 2);
        const int second = digitsAt(text, 17, 2);
        if (!charAt(text, 10, u'T') || hour < 0 || minute < 0 || second < 0 || !charAt(text, 13, u':')
            || !charAt(text, 16, u':'))
            return CommonForm::No;
        parts.hasTime = true;
        parts.hour = hour;
        parts.minute = minute;
        parts.second = second;
        at = 19;
        if (charAt(text, at, u'.')) {
            const qsizetype first = ++at;
            int micro = 0;
            while (at < text.size() && text.at(at).unicode() >= u'0' && text.at(at).unicode() <= u'9') {
                // The server sends up to seven fraction digits; finer than a microsecond is cut.
                if (at - first < 6)
                    micro = micro * 10 + (text.at(at).unicode() - u'0');
                ++at;
            }
            if (at == first)
                return CommonForm::No;
            // Scales a short fraction to microseconds: ".5" is read as 5 and becomes 500000.
            for (qsizetype n = at - first; n < 6; ++n)
                micro *= 10;
            parts.microsecond = micro;
        }
        if (charAt(text, at, u'Z')) {
            parts.offsetSeconds = 0;
            ++at;
        } else if (charAt(text, at, u'+') || charAt(text, at, u'-')) {
            const int hours = digitsAt(text, at + 1, 2);
            const int minutes = digitsAt(text, at + 4, 2);
            if (hours < 0 || minutes < 0 || !charAt(text, at + 3, u':'))
                return CommonForm::No;
            // An offset such as "+24:00" is settled as invalid only if the text ends after its six
            // characters.
            if (hours > 23 || minutes > 59) {
                result = std::nullopt;
                return at + 6 == text.size() ? CommonForm::Yes : CommonForm::No;
            }
            const int sign = charAt(text, at, u'-') ? -1 : 1;
            parts.offsetSeconds = sign * (hours * 3600 + minutes * 60);
            at += 6;
        }
        // Leftover characters are not yet an error: the grammar also takes endings such as " Z" or
        // "z".
        if (at != text.size())
            return CommonForm::No;
    }
    parts.date = QDate(year, month, day);
    // QDate refuses days like 30 February, and a leap second written as 60 is refused too.
    if (!parts.date.isValid() || parts.hour > 23 || parts.minute > 59 || parts.second > 59)
        result = std::nullopt;
    else
        result = parts;
    return CommonForm::Yes;
}

} // namespace

std::optional<IsoDateTime> parseIsoDateTime(const QString &text)
{
    std::optional<IsoDateTime> common;
    if (scanCommonForm(text, common) == CommonForm::Yes)
        return common;
    const QRegularExpressionMatch m = isoDateTimePattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    IsoDateTime parts;
    parts.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!parts.date.isValid())
        return std::nullopt;
    if (m.hasCaptured(4)) {
        parts.hasTime = true;
        parts.hour = m.captured(4).toInt();
        parts.minute = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
        parts.second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        // Padding on the right before conversion keeps the scale: ".05" becomes "050000", which is
        // 50000 microseconds.
        if (m.hasCaptured(7)) {
            // The server sends up to seven fraction digits; finer than a microsecond is cut.
            parts.microsecond = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toInt();
        }
        if (parts.hour > 23 || parts.minute > 59 || parts.second > 59)
            return std::nullopt;
    }
    if (m.hasCaptured(8)) {
        // Group 9 is the sign of a numeric offset; when only group 8 matched, the zone was a Z.
        if (m.hasCaptured(9)) {
            const int hours = m.captured(10).toInt();
            const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
            parts.offsetSeconds = sign * (hours * 3600 + minutes * 60);
        } else {
            parts.offsetSeconds = 0;
        }
    }
    return parts;
}

std::optional<QDateTime> parseIsoInstant(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QString withZone = text;
    // Text without a zone is taken as UTC. A bare date also gets the Z, which the grammar then
    // refuses, so an instant needs a time.
    if (!text.endsWith(QLatin1Char('Z')) && !zoneSuffixPattern().match(text).hasMatch())
        withZone += QLatin1Char('Z');
    const std::optional<IsoDateTime> parts = parseIsoDateTime(withZone);
    if (!parts || !parts->hasTime || !parts->offsetSeconds)
        return std::nullopt;
    const QTime time(parts->hour, parts->minute, parts->second, parts->microsecond / 1000);
    const QDateTime wall(parts->date, time, Qt::UTC);
    // Local time is UTC plus the offset, so the offset is subtracted: 23:00 at -03:00 becomes
    // 02:00 UTC on the next day.
    return wall.addSecs(-*parts->offsetSeconds);
}

std::optional<QDate> parseIsoDate(const QString &text)
{
    const std::optional<IsoDateTime> parts = parseIsoDateTime(text);
    if (!parts)
        return std::nullopt;
    // The date stays as written, with no shift to UTC: "2025-03-10T23:00:00-03:00" gives 10 March,
    // although its instant falls on 11 March in UTC.
    return parts->date;
}

std::optional<QTime> parseTimeOfDay(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2}):([0-9]{2})")));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the digits' shape; QTime rejects values such as "24:00" or "12:60".
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace core
