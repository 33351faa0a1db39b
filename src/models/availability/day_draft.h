#pragma once

#include "app_export.h"
#include "models/agenda/staff_day_availability.h"
#include "models/agenda/staff_day_availability_input.h"
#include "models/agenda/staff_hour_slot.h"

#include <QDate>
#include <QList>

namespace models {

// The availability editor's working copy of one date. Slots are values: an
// edit replaces a slot by a copy that differs only in `available`.
struct APP_EXPORT DayDraft {
    QDate date;
    bool enabled = false;
    bool repeatWeekly = true;
    QList<StaffHourSlot> hourSlots;
    bool edited = false;

    // A fresh draft of a day as the server sent it (not edited).
    static DayDraft fromDay(const StaffDayAvailability &day);

    // A slot is editable when nobody holds it and no block covers it.
    static bool isEditable(const StaffHourSlot &slot) { return !slot.reservedBy() && !slot.blocked(); }
    static StaffHourSlot withAvailable(const StaffHourSlot &slot, bool available);

    // 0 for a closed date, else the free hourSlots.
    int freeCount() const;
    // Held hourSlots, open or closed.
    int reservedCount() const;
    // The offered starts in slot order, held and blocked ones included.
    StaffDayAvailabilityInput toInput() const;
};

} // namespace models
