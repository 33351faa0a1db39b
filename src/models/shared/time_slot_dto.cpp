/*
 * Reads a booking slot from JSON into a Fields value, wraps it in an immutable record, and writes,
 * hashes and prints that same state. The raw-JSON overload only wraps its input in a reader and
 * delegates.
 */
#include "models/shared/time_slot_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

TimeSlotDto TimeSlotDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

TimeSlotDto TimeSlotDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.fromDate = r.reqInstant("fromDate");
    f.toDate = r.reqInstant("toDate");
    // A missing status becomes 0, the value isFree() tests for, so such a slot counts as free.
    f.status = r.opt<int>("status").value_or(0);
    f.professionalId = r.opt<QString>("professionalId");
    return TimeSlotDto(std::move(f));
}

core::Json TimeSlotDto::toJson() const
{
    core::JsonWriter w;
    w.putInstant("fromDate", _f.fromDate)
        .putInstant("toDate", _f.toDate)
        .put("status", _f.status)
        .put("professionalId", _f.professionalId);
    return w.json();
}

std::size_t TimeSlotDto::hash() const
{
    // Covers the fields operator== compares, so equal slots hash equally.
    return RecordHash("TimeSlotDto")
        .add(_f.fromDate)
        .add(_f.toDate)
        .add(_f.status)
        .add(_f.professionalId)
        .value();
}

QString TimeSlotDto::toString() const
{
    return RecordText("TimeSlotDto")
        .field("fromDate", _f.fromDate)
        .field("toDate", _f.toDate)
        .field("status", _f.status)
        .field("professionalId", _f.professionalId)
        .finish();
}

} // namespace models
