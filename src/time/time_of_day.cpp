/*
 * Converts between "HH:MM" text and minutes after midnight: parsing rejects what is out of range,
 * while formatting clamps it.
 */
#include "time/time_of_day.h"

#include <algorithm>

namespace time_of_day {

namespace {

// QChar::isDigit would also accept digits of other scripts, for which subtracting '0' gives wrong
// values.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<int> tryParseHm(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() != 5 || t.at(2) != QLatin1Char(':'))
        return std::nullopt;
    for (const int i : {0, 1, 3, 4}) {
        if (!isAsciiDigit(t.at(i)))
            return std::nullopt;
    }
    const int hour = (t.at(0).unicode() - '0') * 10 + (t.at(1).unicode() - '0');
    const int minute = (t.at(3).unicode() - '0') * 10 + (t.at(4).unicode() - '0');
    if (hour > 23 || minute > 59)
        return std::nullopt;
    // "09:05" gives 9 * 60 + 5 = 545.
    return hour * 60 + minute;
}

QString formatHm(int minutes)
{
    const int clamped = std::clamp(minutes, 0, 1439);
    return QStringLiteral("%1:%2")
        .arg(clamped / 60, 2, 10, QLatin1Char('0'))
        .arg(clamped % 60, 2, 10, QLatin1Char('0'));
}

} // namespace time_of_day
