/*
 * Reads one calendar day and its free slots from JSON, writes it back, and gives it a hash and a
 * text form. The reader fills a Fields and moves it into the record.
 */
#include "models/shared/day_availability_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

DayAvailabilityDto DayAvailabilityDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

DayAvailabilityDto DayAvailabilityDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.date = r.reqDate("date");
    // Only the date is required: a day sent without these two reads as 0 slots and not bookable.
    f.freeSlotCount = r.opt<int>("freeSlotCount").value_or(0);
    f.isBookable = r.optBool("isBookable", false);
    return DayAvailabilityDto(std::move(f));
}

core::Json DayAvailabilityDto::toJson() const
{
    core::JsonWriter w;
    w.putRecordDate("date", _f.date)
        .put("freeSlotCount", _f.freeSlotCount)
        .put("isBookable", _f.isBookable);
    return w.json();
}

std::size_t DayAvailabilityDto::hash() const
{
    // Takes the fields that equality compares, so equal days hash alike.
    return RecordHash("DayAvailabilityDto")
        .add(_f.date)
        .add(_f.freeSlotCount)
        .add(_f.isBookable)
        .value();
}

QString DayAvailabilityDto::toString() const
{
    return RecordText("DayAvailabilityDto")
        .field("date", _f.date)
        .field("freeSlotCount", _f.freeSlotCount)
        .field("isBookable", _f.isBookable)
        .finish();
}

} // namespace models
