/*
 * Turns weekday and month numbers into Spanish words through one bounds-checked lookup over
 * constant tables. The four word functions differ only in the table they hand to it, and spokenDay
 * joins their results into a phrase.
 */
#include "time/spanish_dates.h"

#include <array>

namespace spanish_dates {

namespace {
// The order matches QDate::dayOfWeek, Monday first; moving an entry would mislabel days.
constexpr std::array<const char *, 7> weekdayAbbreviations = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
constexpr std::array<const char *, 7> weekdayNames = {"Lunes",   "Martes", "Miércoles", "Jueves",
                                                      "Viernes", "Sábado", "Domingo"};
constexpr std::array<const char *, 12> monthAbbreviations = {"ene", "feb", "mar", "abr", "may", "jun",
                                                             "jul", "ago", "sep", "oct", "nov", "dic"};
constexpr std::array<const char *, 12> monthNames = {"enero",      "febrero", "marzo",     "abril",
                                                     "mayo",       "junio",   "julio",     "agosto",
                                                     "septiembre", "octubre", "noviembre", "diciembre"};

// N is deduced from the table, so the same check stops weekdays at 7 and months at 12.
template<std::size_t N>
QString pick(const std::array<const char *, N> &table, int oneBased)
{
    if (oneBased < 1 || oneBased > int(N))
        return QString();
    // Month 1 reads index 0, "ene". The tables hold UTF-8 bytes, needed for words such as "Mié".
    return QString::fromUtf8(table[std::size_t(oneBased - 1)]);
}
} // namespace

QString weekdayAbbreviation(int weekday)
{
    return pick(weekdayAbbreviations, weekday);
}

QString weekdayName(int weekday)
{
    return pick(weekdayNames, weekday);
}

QString monthAbbreviation(int month)
{
    return pick(monthAbbreviations, month);
}

QString monthName(int month)
{
    return pick(monthNames, month);
}

QStringList gridHeaders()
{
    return {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("J"),
            QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D")};
}

QString spokenDay(const QDate &date)
{
    // An invalid QDate reports 0 for its parts, which would otherwise come out as " 0 de ".
    if (!date.isValid())
        return {};
    return weekdayName(date.dayOfWeek()).toLower() + QLatin1Char(' ') + QString::number(date.day())
        + QStringLiteral(" de ") + monthName(date.month());
}

QString capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace spanish_dates
