#pragma once

#include "services/agenda/professional_calendar.h"

#include <QString>

#include <optional>

namespace models {

// Dates on which the therapist takes no bookings: whole days, or the hours
// between `fromHHMM` and `toHHMM` of each date. A block not stored yet has an
// empty group id.
struct DateBlock {
    QString groupId;
    professional_calendar::CalendarDateRange range;
    QString reason;
    bool fullDay = true;
    std::optional<QString> fromHHMM;
    std::optional<QString> toHHMM;
};

} // namespace models
