#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/agenda/staff_hour_slot.h"

#include <QDate>
#include <QList>

namespace models {

// The bookable hours of one date: whether the date is offered, whether it
// follows the weekly schedule or has hours of its own, and its hour slots.
class APP_EXPORT StaffDayAvailability
{
public:
    StaffDayAvailability() = default;
    StaffDayAvailability(QDate date, bool enabled, bool followsWeekly, QList<StaffHourSlot> hourSlots);

    // "date" is required (only its calendar day counts, even with a time);
    // a missing "enabled" reads false, "followsWeekly" true, "slots" none.
    static StaffDayAvailability fromJson(const core::Json &json);
    static StaffDayAvailability fromJson(const core::JsonReader &reader);

    const QDate &date() const { return _date; }
    bool enabled() const { return _enabled; }
    bool followsWeekly() const { return _followsWeekly; }
    // The "slots" of the wire ("slots" itself is a Qt keyword).
    const QList<StaffHourSlot> &hourSlots() const { return _slots; }

private:
    QDate _date;
    bool _enabled = false;
    bool _followsWeekly = true;
    QList<StaffHourSlot> _slots;
};

} // namespace models
