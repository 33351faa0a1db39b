/*
 * Holds a weekday's ranges and turns them into Spanish display text. The label is derived from the
 * weekday number once, at construction, and copyWith carries both over, so they stay matched.
 */
#include "models/agenda/week_day_schedule.h"

#include <QStringList>

namespace models {

WeekDaySchedule::WeekDaySchedule(int weekday, bool enabled, QList<TimeRange> ranges)
    : _weekday(weekday), _label(labelFor(weekday)), _enabled(enabled), _ranges(std::move(ranges))
{
}

QString WeekDaySchedule::labelFor(int weekday)
{
    static const QStringList labels{QStringLiteral("Lunes"),   QStringLiteral("Martes"), QStringLiteral("Miércoles"),
                                    QStringLiteral("Jueves"),  QStringLiteral("Viernes"), QStringLiteral("Sábado"),
                                    QStringLiteral("Domingo")};
    if (weekday < 1 || weekday > 7)
        return {};
    // The list starts at 0 and weekdays at 1: 7 reads index 6, "Domingo". The check above keeps 0
    // or 8 from reaching at(), which requires a valid index.
    return labels.at(weekday - 1);
}

WeekDaySchedule WeekDaySchedule::copyWith(bool enabled, QList<TimeRange> ranges) const
{
    WeekDaySchedule copy = *this;
    copy._enabled = enabled;
    copy._ranges = std::move(ranges);
    return copy;
}

QString WeekDaySchedule::summary() const
{
    if (!_enabled || _ranges.isEmpty())
        return QStringLiteral("No atiende");
    QStringList parts;
    parts.reserve(_ranges.size());
    for (const TimeRange &range : _ranges)
        parts.append(range.start + QStringLiteral("–") + range.end);
    return parts.join(QStringLiteral(" · "));
}

} // namespace models
