#pragma once

#include "app_export.h"

#include <QString>

#include <optional>

// Times of day as the hour editors hold them (minutes after midnight, 0 to
// 1439) and as records carry them ("HH:MM", 24-hour).
namespace time_of_day {

// Exactly two digits, a colon and two digits once the text is trimmed; hours
// above 23 or minutes above 59 give none ("7:05", "07:05:00" and "24:00" too).
APP_EXPORT std::optional<int> tryParseHm(const QString &text);
// Clamped to 0..1439 first: -30 prints "00:00", 1500 "23:59".
APP_EXPORT QString formatHm(int minutes);

} // namespace time_of_day
