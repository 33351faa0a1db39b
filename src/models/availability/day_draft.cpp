/*
 * Turns a day's availability into an editable draft and the draft into the input to send. Only the
 * start texts of available slots go into that input.
 */
#include "models/availability/day_draft.h"

namespace models {

DayDraft DayDraft::fromDay(const StaffDayAvailability &day)
{
    DayDraft draft;
    draft.date = day.date();
    draft.enabled = day.enabled();
    draft.repeatWeekly = day.followsWeekly();
    draft.hourSlots = day.hourSlots();
    return draft;
}

// Rebuilds the slot with one flag changed; block, reservation and recurrence carry over.
StaffHourSlot DayDraft::withAvailable(const StaffHourSlot &slot, bool available)
{
    return StaffHourSlot(slot.start(), available, slot.blocked(), slot.reservedBy(), slot.recurring());
}

int DayDraft::freeCount() const
{
    if (!enabled)
        return 0;
    int count = 0;
    for (const StaffHourSlot &slot : hourSlots)
        count += slot.free();
    return count;
}

// Unlike freeCount, this ignores enabled: a day switched off still reports its reservations.
int DayDraft::reservedCount() const
{
    int count = 0;
    for (const StaffHourSlot &slot : hourSlots)
        count += slot.reservedBy().has_value();
    return count;
}

StaffDayAvailabilityInput DayDraft::toInput() const
{
    StaffDayAvailabilityInput input;
    input.date = date;
    input.enabled = enabled;
    input.repeatWeekly = repeatWeekly;
    // Hours are listed even when enabled is false.
    for (const StaffHourSlot &slot : hourSlots)
        if (slot.available())
            input.hours << slot.start();
    return input;
}

} // namespace models
