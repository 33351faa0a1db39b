#pragma once

#include "app_export.h"

#include <QString>

#include <optional>

// Counts and lengths as the pages write them, one rule for each so two pages
// never tell the same thing two ways.
namespace spanish_count {

// The number and the word that agrees with it: `one` after 1, `many` after
// any other number ("1 reservada", "0 reservadas", "7 reservadas").
APP_EXPORT QString counted(qint64 count, const QString &one, const QString &many);

// "1 sesión", else the number and " sesiones" ("0 sesiones", "12 sesiones").
APP_EXPORT QString sesiones(qint64 count);

// A recording's length in whole minutes, rounded up (20 s is "1 min", 61 s
// "2 min"): a recording with sound never reads "0 min". None when it is
// unknown or under a second.
APP_EXPORT std::optional<QString> recordedMinutes(std::optional<qint64> seconds);

} // namespace spanish_count
