#pragma once

#include "app_export.h"

#include <QString>

#include <optional>

// Counts and lengths as the pages write them, one rule for each so two pages
// never tell the same thing two ways.
namespace spanish_count {

// "1 sesión", else the number and " sesiones" ("0 sesiones", "12 sesiones").
APP_EXPORT QString sesiones(qint64 count);

// A recording's length in whole minutes, rounded up (20 s is "1 min", 61 s
// "2 min"): a recording with sound never reads "0 min". None when it is
// unknown or under a second.
APP_EXPORT std::optional<QString> recordedMinutes(std::optional<qint64> seconds);

} // namespace spanish_count
