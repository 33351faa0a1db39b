/*
 * Builds one hour slot from its JSON object, with a default for each key that is absent.
 */
#include "models/agenda/staff_hour_slot.h"

namespace models {

StaffHourSlot::StaffHourSlot(QString start, bool available, bool blocked, std::optional<QString> reservedBy,
                             bool recurring)
    : _start(std::move(start)), _available(available), _blocked(blocked), _reservedBy(std::move(reservedBy)),
      _recurring(recurring)
{
}

StaffHourSlot StaffHourSlot::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

StaffHourSlot StaffHourSlot::fromJson(const core::JsonReader &r)
{
    // The flags are read independently, so a slot can be both available and blocked; free() then
    // returns false.
    return StaffHourSlot(r.str("start"), r.optBool("available", false), r.optBool("blocked", false),
                         r.opt<QString>("reservedBy"), r.optBool("recurring", false));
}

} // namespace models
