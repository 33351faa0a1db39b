/*
 * Carries one weekday with its time ranges between JSON and memory, leaving each range to
 * StaffTimeRangeDto in both directions. The day number is kept as read, with no check that it lies
 * in 0 to 6.
 */
#include "models/agenda/staff_week_day_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

StaffWeekDayDto StaffWeekDayDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

StaffWeekDayDto StaffWeekDayDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.dayOfWeek = r.opt<int>("dayOfWeek").value_or(0);
    f.enabled = r.optBool("enabled", false);
    // Reading is all or nothing: one range without "end" throws out of the list and no day is
    // returned, not a day with fewer ranges.
    f.ranges = r.list("ranges", [](const core::JsonReader &item) { return StaffTimeRangeDto::fromJson(item); });
    return StaffWeekDayDto(std::move(f));
}

core::Json StaffWeekDayDto::toJson() const
{
    core::JsonWriter w;
    w.put("dayOfWeek", _f.dayOfWeek)
        .put("enabled", _f.enabled)
        .putList("ranges", _f.ranges, [](const StaffTimeRangeDto &range) { return range.toJson(); });
    return w.json();
}

std::size_t StaffWeekDayDto::hash() const
{
    return RecordHash("StaffWeekDayDto").add(_f.dayOfWeek).add(_f.enabled).add(_f.ranges).value();
}

QString StaffWeekDayDto::toString() const
{
    return RecordText("StaffWeekDayDto")
        .field("dayOfWeek", _f.dayOfWeek)
        .field("enabled", _f.enabled)
        .field("ranges", _f.ranges)
        .finish();
}

} // namespace models
