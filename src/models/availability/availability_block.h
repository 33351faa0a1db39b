#pragma once

#include "app_export.h"
#include "models/agenda/staff_hour_slot.h"

#include <QList>
#include <QString>

namespace models {

// A named group of whole hours that the availability editor's quick marks
// turn on or off at once; both bounds included.
struct APP_EXPORT AvailabilityBlock {
    QString label;
    int fromHour = 0;
    int toHour = 0;

    // The slot's hour is the number before the first colon of its start; a
    // start without one (or an empty start) is in no block.
    bool contains(const StaffHourSlot &slot) const;

    static const AvailabilityBlock &manana();
    static const AvailabilityBlock &tarde();
    static const AvailabilityBlock &noche();
    // "Mañana", "Tarde", "Noche", in this order.
    static const QList<AvailabilityBlock> &all();

    friend bool operator==(const AvailabilityBlock &, const AvailabilityBlock &) = default;
};

} // namespace models
