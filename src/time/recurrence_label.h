#pragma once

#include "app_export.h"

#include <QString>

#include <optional>

namespace recurrence_label {

// Text of the recurrence pill of a booking series: "Cada Lun · 10:00",
// "Cada 2 sem. · Lun 10:00", "Cada mes · Lun 10:00". Null for a single
// booking, an unknown cadence, or a weekday that is missing or outside 1 to 7.
// `startTime` is cut to HH:MM.
APP_EXPORT std::optional<QString> recurrencePillText(int cadence, const QString &startTime,
                                                     std::optional<int> weekday);

} // namespace recurrence_label
