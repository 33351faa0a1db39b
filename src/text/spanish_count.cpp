#include "text/spanish_count.h"

namespace spanish_count {

QString sesiones(qint64 count)
{
    return count == 1 ? QStringLiteral("1 sesión") : QString::number(count) + QStringLiteral(" sesiones");
}

std::optional<QString> recordedMinutes(std::optional<qint64> seconds)
{
    if (!seconds || *seconds < 1)
        return std::nullopt;
    return QString::number((*seconds + 59) / 60) + QStringLiteral(" min");
}

} // namespace spanish_count
