/*
 * Makes the Spanish labels for times and days in lists and chats. Overloads that take an instant
 * convert it with ClinicTime::wall and hand it to the CivilDateTime overload, so the wording rules
 * stand in one place. "Today" comes from ClinicTime::now, so it is also the clinic's day. Names
 * come from spanish_dates, except for the date in formatChatLastSeen, which follows the locale
 * that resolveDateLocale picks from the platform's.
 */
#include "time/date_labels.h"

#include "time/clinic_time.h"
#include "time/spanish_dates.h"

#include <QHash>
#include <QLocale>

using core::CivilDateTime;
using core::Instant;

namespace date_labels {

namespace {
QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

QDate clinicToday()
{
    return ClinicTime::now().date();
}

// Whole calendar days from `date` to today. Counting dates, not hours, keeps a
// 23- or 25-hour day one day long.
qint64 daysBeforeToday(QDate date)
{
    // Positive for past dates, 0 for today, negative for dates to come.
    return date.daysTo(clinicToday());
}
} // namespace

QString clockTime(Instant instant)
{
    return clockTime(ClinicTime::wall(instant));
}

QString clockTime(const QDateTime &instant)
{
    return clockTime(ClinicTime::wall(instant));
}

QString clockTime(const CivilDateTime &clinicWall)
{
    // A 24-hour clock with the seconds cut, not rounded: 09:05:59 gives "09:05".
    return twoDigits(clinicWall.hour()) + QLatin1Char(':') + twoDigits(clinicWall.minute());
}

QString shortDate(QDate date)
{
    return spanish_dates::weekdayAbbreviation(date.dayOfWeek()) + QLatin1Char(' ') + QString::number(date.day())
        + QLatin1Char(' ') + spanish_dates::monthAbbreviation(date.month());
}

QString shortDate(const CivilDateTime &value)
{
    return shortDate(value.date());
}

QString dayMonth(QDate date)
{
    return QString::number(date.day()) + QLatin1Char(' ') + spanish_dates::monthAbbreviation(date.month());
}

QString dayMonth(const CivilDateTime &value)
{
    return dayMonth(value.date());
}

QString longDate(QDate date)
{
    return spanish_dates::weekdayName(date.dayOfWeek()) + QLatin1Char(' ') + QString::number(date.day())
        + QStringLiteral(" de ") + spanish_dates::monthName(date.month());
}

QString longDate(const CivilDateTime &value)
{
    return longDate(value.date());
}

QString monthName(QDate date)
{
    return spanish_dates::monthName(date.month());
}

QString monthName(const CivilDateTime &value)
{
    return monthName(value.date());
}

QString todayOrShortDate(Instant instant)
{
    return todayOrShortDate(ClinicTime::wall(instant));
}

QString todayOrShortDate(const QDateTime &instant)
{
    return todayOrShortDate(ClinicTime::wall(instant));
}

QString todayOrShortDate(const CivilDateTime &clinicWall)
{
    if (clinicWall.date() == clinicToday())
        return QStringLiteral("Hoy");
    return shortDate(clinicWall.date());
}

QString chatDayLabel(Instant instant)
{
    return chatDayLabel(ClinicTime::wall(instant));
}

QString chatDayLabel(const QDateTime &instant)
{
    return chatDayLabel(ClinicTime::wall(instant));
}

QString chatDayLabel(const CivilDateTime &clinicWall)
{
    const QDate date = clinicWall.date();
    const qint64 days = daysBeforeToday(date);
    // Also takes in dates after today, whose count is negative.
    if (days < 1)
        return QStringLiteral("Hoy");
    if (days == 1)
        return QStringLiteral("Ayer");
    // Stops at six because the date seven days ago has the same weekday name as today.
    if (days <= 6)
        return spanish_dates::weekdayName(date.dayOfWeek());
    QString label = QString::number(date.day()) + QStringLiteral(" de ") + spanish_dates::monthName(date.month());
    // The year is added only when it isn't the current one: 20 December 2025 seen on 3 January
    // 2026 is 14 days back and gets its year.
    if (date.year() != clinicToday().year())
        label += QStringLiteral(" de ") + QString::number(date.year());
    return label;
}

QString chatWhen(Instant instant)
{
    return chatWhen(ClinicTime::wall(instant));
}

QString chatWhen(const QDateTime &instant)
{
    return chatWhen(ClinicTime::wall(instant));
}

QString chatWhen(const CivilDateTime &clinicWall)
{
    const QDate today = clinicToday();
    const QDate date = clinicWall.date();
    // Later dates also show just the time.
    if (date >= today)
        return clockTime(clinicWall);
    // Qt numbers Monday as 1, so a Wednesday (3) goes back two days. The limit is the calendar
    // week, not a count of days as in chatDayLabel: on a Monday, the day before already shows as
    // day and month.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    if (date < monday)
        return dayMonth(date);
    return spanish_dates::weekdayAbbreviation(date.dayOfWeek()).toLower();
}

bool isSameLocalDay(Instant a, Instant b)
{
    // The day is the clinic's, not the device's: at UTC−3, 01:00 and 04:00 UTC on 10 March fall on
    // the 9th and the 10th.
    return ClinicTime::wall(a).date() == ClinicTime::wall(b).date();
}

bool isSameLocalDay(const CivilDateTime &a, const CivilDateTime &b)
{
    return a.date() == b.date();
}

bool isSameLocalDay(Instant a, const CivilDateTime &b)
{
    // The wall value is taken as clinic time already and is not converted.
    return ClinicTime::wall(a).date() == b.date();
}

bool isSameLocalDay(const CivilDateTime &a, Instant b)
{
    return a.date() == ClinicTime::wall(b).date();
}

bool isSameLocalDay(const QDateTime &a, const QDateTime &b)
{
    return ClinicTime::wall(a).date() == ClinicTime::wall(b).date();
}

QString formatChatLastSeen(Instant instant)
{
    return formatChatLastSeen(ClinicTime::wall(instant));
}

QString formatChatLastSeen(const QDateTime &instant)
{
    return formatChatLastSeen(ClinicTime::wall(instant));
}

QString formatChatLastSeen(const CivilDateTime &clinicWall)
{
    return formatChatLastSeen(clinicWall, resolveDateLocale());
}

QString formatChatLastSeen(const CivilDateTime &clinicWall, const QString &dateLocale)
{
    const QString time = clockTime(clinicWall);
    const QDate today = clinicToday();
    if (clinicWall.date() == today)
        return QStringLiteral("últ. vez hoy a las ") + time;
    if (clinicWall.date() == today.addDays(-1))
        return QStringLiteral("últ. vez ayer a las ") + time;
    // Only the day and month follow the locale; the words around them stay Spanish. A date that is
    // neither today nor yesterday, even a later one, comes here and shows no year.
    const QString date = QLocale(dateLocale).toString(clinicWall.date(), QStringLiteral("d MMM"));
    return QStringLiteral("últ. vez el ") + date + QStringLiteral(" a las ") + time;
}

namespace {

// Codes that were replaced and that platforms still report.
QString currentLanguageCode(const QString &code)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("no"), QStringLiteral("nb")}};
    // A code without an entry comes back unchanged.
    return replaced.value(code, code);
}

QString currentCountryCode(const QString &code)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("DD"), QStringLiteral("DE")}, {QStringLiteral("YU"), QStringLiteral("RS")},
        {QStringLiteral("CS"), QStringLiteral("RS")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
        {QStringLiteral("TP"), QStringLiteral("TL")}, {QStringLiteral("BU"), QStringLiteral("MM")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("UK"), QStringLiteral("GB")}};
    return replaced.value(code, code);
}

// Qt has month names for this exact language (and country, when given):
// an unknown name falls back to "C" or to the language's main country.
bool hasDateData(const QString &name)
{
    const QLocale locale(name);
    return locale.language() != QLocale::C && locale.name() == name;
}

} // namespace

QString resolveDateLocale()
{
    return resolveDateLocale(QLocale::system().name());
}

QString resolveDateLocale(const QString &platformLocale)
{
    // "es-AR", "es_AR.UTF-8" and "es_AR@euro" all name es_AR.
    QString name = platformLocale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    // Empty parts are skipped, so a stray separator can't pass for a language or country.
    const QStringList parts = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    const QString language = parts.isEmpty() ? QString() : parts.first().toLower();
    // Takes the last part, so a script in the middle is dropped: "zh_Hant_TW" becomes "zh_TW".
    const QString country = parts.size() > 1 ? parts.last().toUpper() : QString();
    const QString candidate = country.isEmpty() ? language : language + QLatin1Char('_') + country;
    if (!language.isEmpty() && hasDateData(candidate))
        return candidate;
    // Second try, with replaced codes brought up to date: "iw_IL" becomes "he_IL".
    const QString canonicalLanguage = currentLanguageCode(language);
    const QString canonical =
        country.isEmpty() ? canonicalLanguage : canonicalLanguage + QLatin1Char('_') + currentCountryCode(country);
    if (!canonicalLanguage.isEmpty() && hasDateData(canonical))
        return canonical;
    // Settles names with no country or an unknown one. QLocale fills in a country, so "es" has the
    // name "es_ES" and fails the exact test above; here only the language codes are compared.
    if (!canonicalLanguage.isEmpty() && QLocale(canonicalLanguage).language() != QLocale::C
        && QLocale::languageToCode(QLocale(canonicalLanguage).language()) == canonicalLanguage)
        return canonicalLanguage;
    // Reached when the platform names no language Qt knows, for example with "C" or an empty name.
    return QStringLiteral("es");
}

} // namespace date_labels
