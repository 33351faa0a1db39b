#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <string_view>

// Date-times of the staff agenda's wire records. The API client has already
// given the server's zone-less timestamps their "Z", so a date-time text
// normally names an instant (a UTC value). A text without a zone (a date
// alone, or a date-time under "date") holds civil fields and becomes a local
// value with exactly those fields; callers use its date.
namespace models::staff_date_time {

// The text parsed with the server's ISO-8601 grammar, without adding a zone.
// Throws core::JsonFormatError naming `path` when it does not parse.
APP_EXPORT QDateTime parse(const QString &text, const QString &path);
// A required date-time key; missing, null or not a text throws core::JsonTypeError.
APP_EXPORT QDateTime read(const core::JsonReader &reader, std::string_view key);
// "2025-03-10T13:00:00.000Z" for a UTC value, "2025-03-10T00:00:00.000" for a
// local one.
APP_EXPORT QString format(const QDateTime &value);

} // namespace models::staff_date_time
