/*
 * Reads a date block from JSON, writes it back, and gives its hash and text form. Both dates pass
 * through staff_date_time in each direction, so an instant is written in UTC and a date without a
 * zone stays without one. Parsing fills a Fields value first, so a key that throws leaves no
 * half-read block behind.
 */
#include "models/agenda/staff_block_dto.h"

#include "models/agenda/staff_date_time.h"
#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

StaffBlockDto StaffBlockDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

StaffBlockDto StaffBlockDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.groupId = r.req<QString>("groupId");
    f.startDate = staff_date_time::read(r, "startDate");
    f.endDate = staff_date_time::read(r, "endDate");
    // The two times are read whatever this flag says, so a block can have fullDay false and no
    // times, or fullDay true with times.
    f.fullDay = r.optBool("fullDay", true);
    f.fromHHMM = r.opt<QString>("fromHHMM");
    f.toHHMM = r.opt<QString>("toHHMM");
    f.reason = r.opt<QString>("reason");
    return StaffBlockDto(std::move(f));
}

core::Json StaffBlockDto::toJson() const
{
    core::JsonWriter w;
    w.put("groupId", _f.groupId)
        .put("startDate", staff_date_time::format(_f.startDate))
        .put("endDate", staff_date_time::format(_f.endDate))
        .put("fullDay", _f.fullDay)
        .put("fromHHMM", _f.fromHHMM)
        .put("toHHMM", _f.toHHMM)
        .put("reason", _f.reason);
    return w.json();
}

std::size_t StaffBlockDto::hash() const
{
    // Covers the seven members operator== compares, since equal blocks must hash alike.
    return RecordHash("StaffBlockDto")
        .add(_f.groupId)
        .add(_f.startDate)
        .add(_f.endDate)
        .add(_f.fullDay)
        .add(_f.fromHHMM)
        .add(_f.toHHMM)
        .add(_f.reason)
        .value();
}

QString StaffBlockDto::toString() const
{
    return RecordText("StaffBlockDto")
        .field("groupId", _f.groupId)
        .field("startDate", staff_date_time::format(_f.startDate))
        .field("endDate", staff_date_time::format(_f.endDate))
        .field("fullDay", _f.fullDay)
        .field("fromHHMM", _f.fromHHMM)
        .field("toHHMM", _f.toHHMM)
        .field("reason", _f.reason)
        .finish();
}

} // namespace models
