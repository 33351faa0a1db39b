#include "models/agenda/staff_day_availability.h"

namespace models {

StaffDayAvailability::StaffDayAvailability(QDate date, bool enabled, bool followsWeekly, QList<StaffHourSlot> hourSlots)
    : _date(date), _enabled(enabled), _followsWeekly(followsWeekly), _slots(std::move(hourSlots))
{
}

StaffDayAvailability StaffDayAvailability::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

StaffDayAvailability StaffDayAvailability::fromJson(const core::JsonReader &r)
{
    // "date" is exempt from the timestamp normaliser: "2025-03-10T00:00:00"
    // arrives as written and is the 10th whatever the zones involved.
    const QDate date = r.reqDate("date");
    return StaffDayAvailability(date, r.optBool("enabled", false), r.optBool("followsWeekly", true),
                                r.list("slots", [](const core::JsonReader &item) { return StaffHourSlot::fromJson(item); }));
}

} // namespace models
