#pragma once

#include "app_export.h"
#include "core/civil_date_time.h"
#include "core/instant.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// Dates and times as every list, chat and header writes them: Spanish words,
// 24-hour clock, the clinic's zone. Functions that take an instant (Instant or
// QDateTime) show it on the clinic's wall clock; wall values and dates are
// written as they stand.
namespace date_labels {

// "09:05" on the clinic's wall clock.
APP_EXPORT QString clockTime(core::Instant instant);
APP_EXPORT QString clockTime(const QDateTime &instant);
APP_EXPORT QString clockTime(const core::CivilDateTime &clinicWall);

// "Lun 5 ene".
APP_EXPORT QString shortDate(QDate date);
APP_EXPORT QString shortDate(const core::CivilDateTime &value);
// "5 ene".
APP_EXPORT QString dayMonth(QDate date);
APP_EXPORT QString dayMonth(const core::CivilDateTime &value);
// "Lunes 5 de enero".
APP_EXPORT QString longDate(QDate date);
APP_EXPORT QString longDate(const core::CivilDateTime &value);
// "enero": never capitalised.
APP_EXPORT QString monthName(QDate date);
APP_EXPORT QString monthName(const core::CivilDateTime &value);

// "Hoy" on the clinic's today, otherwise shortDate of the clinic date.
APP_EXPORT QString todayOrShortDate(core::Instant instant);
APP_EXPORT QString todayOrShortDate(const QDateTime &instant);
APP_EXPORT QString todayOrShortDate(const core::CivilDateTime &clinicWall);

// Day separator of a chat thread: "Hoy", "Ayer", the weekday name for two to
// six days back, then "5 de enero" (with " de 2025" for another year).
APP_EXPORT QString chatDayLabel(core::Instant instant);
APP_EXPORT QString chatDayLabel(const QDateTime &instant);
APP_EXPORT QString chatDayLabel(const core::CivilDateTime &clinicWall);

// Time column of the conversation list: the clock time from today on, the
// lower-case weekday abbreviation earlier this week (from Monday), dayMonth before.
APP_EXPORT QString chatWhen(core::Instant instant);
APP_EXPORT QString chatWhen(const QDateTime &instant);
APP_EXPORT QString chatWhen(const core::CivilDateTime &clinicWall);

// Both fall on the same clinic date.
APP_EXPORT bool isSameLocalDay(core::Instant a, core::Instant b);
APP_EXPORT bool isSameLocalDay(const core::CivilDateTime &a, const core::CivilDateTime &b);
APP_EXPORT bool isSameLocalDay(core::Instant a, const core::CivilDateTime &b);
APP_EXPORT bool isSameLocalDay(const core::CivilDateTime &a, core::Instant b);
APP_EXPORT bool isSameLocalDay(const QDateTime &a, const QDateTime &b);

// Presence line of a chat partner: "últ. vez hoy a las 14:30", "últ. vez ayer
// a las 09:05", "últ. vez el 5 ene a las 18:00".
APP_EXPORT QString formatChatLastSeen(core::Instant instant);
APP_EXPORT QString formatChatLastSeen(const QDateTime &instant);
APP_EXPORT QString formatChatLastSeen(const core::CivilDateTime &clinicWall);
// The same with the date ("5 ene") written in the locale `dateLocale` (a name
// as resolveDateLocale gives); the words around it stay Spanish.
APP_EXPORT QString formatChatLastSeen(const core::CivilDateTime &clinicWall, const QString &dateLocale);

// The locale whose month abbreviations write the presence line's date: the
// computer's locale ("de_DE"), with old codes made current ("iw" is "he",
// "DD" is "DE"), else its language alone, else "es" when there are no month
// names for it.
APP_EXPORT QString resolveDateLocale();
APP_EXPORT QString resolveDateLocale(const QString &platformLocale);

} // namespace date_labels
