/*
 * Carries one start/end pair between JSON and memory under the same two keys, and folds both texts
 * into a hash and a printable form. The texts pass through unparsed: neither their HH:MM form nor
 * start before end is checked here.
 */
#include "models/agenda/staff_time_range_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

StaffTimeRangeDto StaffTimeRangeDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

StaffTimeRangeDto StaffTimeRangeDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.start = r.req<QString>("start");
    f.end = r.req<QString>("end");
    return StaffTimeRangeDto(std::move(f));
}

core::Json StaffTimeRangeDto::toJson() const
{
    core::JsonWriter w;
    w.put("start", _f.start).put("end", _f.end);
    return w.json();
}

std::size_t StaffTimeRangeDto::hash() const
{
    return RecordHash("StaffTimeRangeDto").add(_f.start).add(_f.end).value();
}

QString StaffTimeRangeDto::toString() const
{
    return RecordText("StaffTimeRangeDto").field("start", _f.start).field("end", _f.end).finish();
}

} // namespace models
