#pragma once

#include "app_export.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The Spanish day and month words every screen writes. Fixed tables, never the
// platform's locale: its data differs between systems ("sept.", "mié.").
namespace spanish_dates {

// Weekday 1 is Monday, 7 Sunday; month 1 is January. Out of range gives "".
APP_EXPORT QString weekdayAbbreviation(int weekday); // "Lun" ... "Dom"
APP_EXPORT QString weekdayName(int weekday);         // "Lunes" ... "Domingo"
APP_EXPORT QString monthAbbreviation(int month);     // "ene" ... "dic"
APP_EXPORT QString monthName(int month);             // "enero" ... "diciembre"
// Monday-first headers of a month grid: "L", "M", "M", "J", "V", "S", "D".
APP_EXPORT QStringList gridHeaders();

// A day as a person says it, for screen readers: "miércoles 12 de marzo".
APP_EXPORT QString spokenDay(const QDate &date);

// Upper-cases the first character and leaves the rest as it is.
APP_EXPORT QString capitalize(const QString &text);

} // namespace spanish_dates
