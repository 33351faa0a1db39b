#pragma once

#include "app_export.h"
#include "models/agenda/time_range.h"

#include <QList>
#include <QString>

namespace models {

// One weekday of the therapist's weekly schedule (also a day of the
// do-not-disturb week): weekday 1 Monday to 7 Sunday, its Spanish name,
// whether it is offered and its ranges in the order given.
class APP_EXPORT WeekDaySchedule
{
public:
    WeekDaySchedule() = default;
    WeekDaySchedule(int weekday, bool enabled, QList<TimeRange> ranges);

    // "Lunes" … "Domingo" for 1 to 7; "" for any other number.
    static QString labelFor(int weekday);

    int weekday() const { return _weekday; }
    const QString &label() const { return _label; }
    bool enabled() const { return _enabled; }
    const QList<TimeRange> &ranges() const { return _ranges; }

    // The same weekday and label with the given flag and ranges.
    WeekDaySchedule copyWith(bool enabled, QList<TimeRange> ranges) const;
    // "No atiende" for a day that is not offered or has no ranges; otherwise
    // "09:00–12:00 · 14:00–18:00" (en dash, middle dot).
    QString summary() const;

private:
    int _weekday = 1;
    QString _label;
    bool _enabled = false;
    QList<TimeRange> _ranges;
};

} // namespace models
