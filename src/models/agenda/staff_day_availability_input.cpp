/*
 * Writes one edited date as a JSON object, keys in the order of the calls.
 */
#include "models/agenda/staff_day_availability_input.h"

namespace models {

core::Json StaffDayAvailabilityInput::toJson() const
{
    core::JsonWriter w;
    w.putDate("date", date).put("enabled", enabled).put("repeatWeekly", repeatWeekly).put("hours", hours);
    return w.json();
}

} // namespace models
