/*
 * Formats counts and recording lengths as Spanish text.
 */
#include "text/spanish_count.h"

namespace spanish_count {

QString counted(qint64 count, const QString &one, const QString &many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

QString sesiones(qint64 count)
{
    return counted(count, QStringLiteral("sesión"), QStringLiteral("sesiones"));
}

std::optional<QString> recordedMinutes(std::optional<qint64> seconds)
{
    if (!seconds || *seconds < 1)
        return std::nullopt;
    // Adding 59 makes the integer division round up: 60 gives 119 / 60 = 1, 61 gives 120 / 60 = 2.
    return QString::number((*seconds + 59) / 60) + QStringLiteral(" min");
}

} // namespace spanish_count
