#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDate>
#include <QStringList>

namespace models {

// One edited date sent to the daily-availability update: whether it is
// offered, whether its hours repeat on the same weekday of later weeks, and
// the starts (HH:MM) of the offered hours.
struct APP_EXPORT StaffDayAvailabilityInput {
    QDate date;
    bool enabled = false;
    bool repeatWeekly = false;
    QStringList hours;

    // {"date": "YYYY-MM-DD", "enabled", "repeatWeekly", "hours"} in this order.
    core::Json toJson() const;
};

} // namespace models
