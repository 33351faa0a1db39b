/*
 * Builds the pill text from a weekday abbreviation out of spanish_dates and the clipped start
 * time, with the cadence choosing the wording.
 */
#include "time/recurrence_label.h"

#include "time/spanish_dates.h"

namespace recurrence_label {

std::optional<QString> recurrencePillText(int cadence, const QString &startTime, std::optional<int> weekday)
{
    // Checked before the lookup because weekdayAbbreviation returns an empty string out of range,
    // which would give "Cada  · 10:00".
    if (!weekday || *weekday < 1 || *weekday > 7)
        return std::nullopt;
    const QString time = startTime.size() > 5 ? startTime.left(5) : startTime;
    const QString day = spanish_dates::weekdayAbbreviation(*weekday);
    switch (cadence) {
    case 1:
        return QStringLiteral("Cada ") + day + QStringLiteral(" · ") + time;
    case 2:
        return QStringLiteral("Cada 2 sem. · ") + day + QLatin1Char(' ') + time;
    case 3:
        return QStringLiteral("Cada mes · ") + day + QLatin1Char(' ') + time;
    default:
        return std::nullopt;
    }
}

} // namespace recurrence_label
