/*
 * Turns the weekly availability record into JSON and back, and gives its hash and text form. The
 * Json overload of fromJson only wraps its argument in a reader, so the keys are read in one
 * place.
 */
#include "models/agenda/staff_availability_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

StaffAvailabilityDto StaffAvailabilityDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

StaffAvailabilityDto StaffAvailabilityDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // Only an absent value becomes 60, the default Fields also has; a sent 45 stays 45.
    f.slotDurationMinutes = r.opt<int>("slotDurationMinutes").value_or(60);
    f.days = r.list("days", [](const core::JsonReader &item) { return StaffWeekDayDto::fromJson(item); });
    return StaffAvailabilityDto(std::move(f));
}

core::Json StaffAvailabilityDto::toJson() const
{
    core::JsonWriter w;
    w.put("slotDurationMinutes", _f.slotDurationMinutes)
        .putList("days", _f.days, [](const StaffWeekDayDto &day) { return day.toJson(); });
    return w.json();
}

std::size_t StaffAvailabilityDto::hash() const
{
    // Takes in both members that operator== compares; a field added to one belongs in the other.
    return RecordHash("StaffAvailabilityDto").add(_f.slotDurationMinutes).add(_f.days).value();
}

QString StaffAvailabilityDto::toString() const
{
    return RecordText("StaffAvailabilityDto")
        .field("slotDurationMinutes", _f.slotDurationMinutes)
        .field("days", _f.days)
        .finish();
}

} // namespace models
