/*
 * Reads and writes the answer of the new-reservation check, and gives its hash and text form. The
 * instant of the check goes through staff_date_time both ways, so a value read with a zone is held
 * and written in UTC.
 */
#include "models/agenda/staff_new_reservations_dto.h"

#include "models/agenda/staff_date_time.h"
#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

StaffNewReservationsDto StaffNewReservationsDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

StaffNewReservationsDto StaffNewReservationsDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.hasNewReservations = r.optBool("hasNewReservations", false);
    // Unlike the flag, this key has no default: a missing one throws, so no record is returned
    // without an instant to ask from next.
    f.checkedAtUtc = staff_date_time::read(r, "checkedAtUtc");
    return StaffNewReservationsDto(std::move(f));
}

core::Json StaffNewReservationsDto::toJson() const
{
    core::JsonWriter w;
    w.put("hasNewReservations", _f.hasNewReservations)
        .put("checkedAtUtc", staff_date_time::format(_f.checkedAtUtc));
    return w.json();
}

std::size_t StaffNewReservationsDto::hash() const
{
    // Uses the same two members as operator==, as equal records need equal hashes.
    return RecordHash("StaffNewReservationsDto").add(_f.hasNewReservations).add(_f.checkedAtUtc).value();
}

QString StaffNewReservationsDto::toString() const
{
    return RecordText("StaffNewReservationsDto")
        .field("hasNewReservations", _f.hasNewReservations)
        .field("checkedAtUtc", staff_date_time::format(_f.checkedAtUtc))
        .finish();
}

} // namespace models
