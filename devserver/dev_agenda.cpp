/*
 * Turns stored reservations, opening hours and blocks into what the booking routes send, and
 * parses the dates and times they receive. Instants are UTC milliseconds throughout; clinicTime
 * and utcMsAt are the two crossings to the clinic's wall clock, both through zoneOf. dayOf builds
 * the hour grid by layering offered hours, blocks and reservations, and dayJson writes the result.
 * The functions keep no state of their own and read the store they are given, so a booking added
 * later shows only in a fresh call.
 */
#include "dev_agenda.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace devagenda {

QTimeZone zoneOf(const DevProfessional &professional)
{
    // An id that Qt does not know yields an invalid zone; the fallback keeps the conversions below
    // working on a real one.
    const QTimeZone zone(professional.timeZoneId.toLatin1());
    return zone.isValid() ? zone : QTimeZone("America/Montevideo");
}

QDateTime clinicTime(const DevProfessional &professional, qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, zoneOf(professional));
}

qint64 utcMsAt(const DevProfessional &professional, QDate date, QTime time)
{
    // The date and time are read as clinic wall time, so 14:00 in a zone three hours behind UTC
    // becomes the instant 17:00 UTC.
    return QDateTime(date, time, zoneOf(professional)).toMSecsSinceEpoch();
}

QString wireTime(qint64 utcMs)
{
    // The format drops milliseconds and writes no suffix; parseInstant reads such text back as
    // UTC, so a round trip is exact to the second.
    return QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

std::optional<qint64> parseInstant(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // An offset such as "-03:00" puts its sign sixth from the end. The length test comes first so
    // that the index stays in range and the dash in a bare "2025-03-10" is not taken for an
    // offset.
    const bool hasZone = t.endsWith(QLatin1Char('Z')) || t.endsWith(QLatin1Char('z'))
                         || (t.size() > 19 && (t.at(t.size() - 6) == QLatin1Char('+') || t.at(t.size() - 6) == QLatin1Char('-')));
    if (!hasZone)
        t += QLatin1Char('Z');
    QDateTime value = QDateTime::fromString(t, Qt::ISODateWithMs);
    // The length counts an appended Z, so a bare date (11 characters with it) or a time without
    // seconds (17) gives none.
    if (!value.isValid() || t.size() < 19)
        return std::nullopt;
    return value.toMSecsSinceEpoch();
}

std::optional<QDate> parseDate(const QString &text)
{
    // The fixed length demands padded months and days; a date that does not exist, such as
    // 2025-02-30, fails the validity test below.
    if (text.size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<int> parseHm(const QString &text)
{
    const QString t = text.trimmed();
    // Hours need two digits: "09:30" gives 570, while "9:30" has four characters and gives none.
    // The length test also guards the index that follows it.
    if (t.size() != 5 || t.at(2) != QLatin1Char(':'))
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = t.left(2).toInt(&hourOk);
    const int minute = t.mid(3).toInt(&minuteOk);
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

QString hm(int minutes)
{
    // The inverse of parseHm for minutes within one day: 570 gives 9 and 30, padded to "09:30".
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString spanishWhen(const DevProfessional &professional, qint64 utcMs)
{
    static const QStringList days{QStringLiteral("Lun"), QStringLiteral("Mar"), QStringLiteral("Mié"),
                                  QStringLiteral("Jue"), QStringLiteral("Vie"), QStringLiteral("Sáb"),
                                  QStringLiteral("Dom")};
    static const QStringList months{QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("abr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")};
    // Both lists are indexed from zero while Qt counts weekdays from 1 (Monday) and months from 1,
    // hence the subtractions below.
    const QDateTime local = clinicTime(professional, utcMs);
    return QStringLiteral("%1 %2 %3 · %4")
        .arg(days.at(local.date().dayOfWeek() - 1))
        .arg(local.date().day())
        .arg(months.at(local.date().month() - 1))
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

Json text(const QString &value)
{
    return value.toStdString();
}

Json optionalText(const std::optional<QString> &value)
{
    // An absent value becomes null, but a present empty string stays an empty string.
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json staffJson(const DevReservation &r, const DevProfessional &professional)
{
    const QDateTime start = clinicTime(professional, r.startUtcMs);
    const QDateTime end = clinicTime(professional, r.endUtcMs());
    // The JSON type keeps insertion order, so the order of these assignments is the order of the
    // keys in the reply.
    Json body;
    body["id"] = text(r.id);
    body["localId"] = text(professional.practiceId);
    body["startUtc"] = text(wireTime(r.startUtcMs));
    body["endUtc"] = text(wireTime(r.endUtcMs()));
    body["status"] = r.status;
    // These two fields are plain strings rather than optionals, so empty stands for absent and is
    // sent as null.
    body["clientName"] = r.clientName.isEmpty() ? Json(nullptr) : text(r.clientName);
    body["pacienteId"] = r.pacienteId.isEmpty() ? Json(nullptr) : text(r.pacienteId);
    body["professionalId"] = text(r.professionalId);
    body["number"] = r.number;
    body["modality"] = r.modality;
    body["price"] = r.price;
    body["depositAmount"] = r.depositAmount;
    body["isManual"] = r.isManual;
    body["patientNote"] = optionalText(r.patientNote);
    body["statusMessage"] = optionalText(r.statusMessage);
    body["paymentMethod"] = r.paymentMethod;
    // The wall-clock fields appear only for reservations that ask for them; otherwise the keys are
    // missing altogether, not null. generalJson writes them unconditionally.
    if (r.withLocalFields) {
        body["localDate"] = text(start.date().toString(Qt::ISODate));
        body["localStart"] = text(start.time().toString(QStringLiteral("HH:mm")));
        body["localEnd"] = text(end.time().toString(QStringLiteral("HH:mm")));
    }
    body["cadence"] = r.cadence;
    body["seriesWeekday"] = r.seriesWeekday ? Json(*r.seriesWeekday) : Json(nullptr);
    body["seriesId"] = optionalText(r.seriesId);
    return body;
}

// Same reservation as staffJson under other key names (startDate, endDate, patientName), with a
// provider id that is always null. A field added to one shape has to be added to the other by
// hand.
Json generalJson(const DevReservation &r, const DevProfessional &professional)
{
    const QDateTime start = clinicTime(professional, r.startUtcMs);
    const QDateTime end = clinicTime(professional, r.endUtcMs());
    Json body;
    body["id"] = text(r.id);
    body["localId"] = text(professional.practiceId);
    body["startDate"] = text(wireTime(r.startUtcMs));
    body["endDate"] = text(wireTime(r.endUtcMs()));
    body["status"] = r.status;
    body["patientName"] = r.clientName.isEmpty() ? Json(nullptr) : text(r.clientName);
    body["pacienteId"] = r.pacienteId.isEmpty() ? Json(nullptr) : text(r.pacienteId);
    body["professionalId"] = text(r.professionalId);
    body["serviceProviderId"] = nullptr;
    body["number"] = r.number;
    body["modality"] = r.modality;
    body["price"] = r.price;
    body["depositAmount"] = r.depositAmount;
    body["isManual"] = r.isManual;
    body["patientNote"] = optionalText(r.patientNote);
    body["statusMessage"] = optionalText(r.statusMessage);
    body["paymentMethod"] = r.paymentMethod;
    body["localDate"] = text(start.date().toString(Qt::ISODate));
    body["localStart"] = text(start.time().toString(QStringLiteral("HH:mm")));
    body["localEnd"] = text(end.time().toString(QStringLiteral("HH:mm")));
    body["cadence"] = r.cadence;
    body["seriesWeekday"] = r.seriesWeekday ? Json(*r.seriesWeekday) : Json(nullptr);
    body["seriesId"] = optionalText(r.seriesId);
    return body;
}

QList<QDate> seriesDates(QDate date, int cadence, int weekday)
{
    // A cadence outside 1 to 3 gives the date itself, and the weekday is then ignored.
    if (cadence == 0 || cadence < 0 || cadence > 3)
        return {date};
    // Without a usable weekday the series keeps the weekday of the date it starts from.
    if (weekday < 1 || weekday > 7)
        weekday = date.dayOfWeek();
    // Moves forward 0 to 6 days: from a Wednesday (3) to Monday (1) is (1 + 7 - 3) % 7 = 5 days,
    // and a date already on the weekday stays put.
    const QDate first = date.addDays((weekday + 7 - date.dayOfWeek()) % 7);
    QList<QDate> dates;
    if (cadence == 1 || cadence == 2) {
        // The cadence doubles as the step in weeks: weekly dates end 77 days after the first,
        // two-weekly ones 98 days after it.
        const int count = cadence == 1 ? 12 : 8;
        for (int k = 0; k < count; ++k)
            dates.append(first.addDays(qint64(k) * 7 * cadence));
        return dates;
    }
    // Every month on the same n-th weekday; months without it are skipped.
    dates.append(first);
    // Days 1 to 7 are the first occurrence of their weekday, 8 to 14 the second; day 15 gives 14 /
    // 7 + 1 = 3.
    const int n = (first.day() - 1) / 7 + 1;
    QDate month(first.year(), first.month(), 1);
    // Skipped months do not count towards the six dates, so the cap of 36 months is what bounds
    // the search when a fifth weekday is wanted.
    for (int step = 0; step < 36 && dates.size() < 6; ++step) {
        month = month.addMonths(1);
        // In a month that begins on a Wednesday, the first Monday is (1 - 3 + 7) % 7 + 1 = 6, so
        // the third is the 20th and a fifth would be day 34, which the next test drops.
        const int day = ((weekday - month.dayOfWeek() + 7) % 7) + 1 + 7 * (n - 1);
        if (day <= month.daysInMonth())
            dates.append(QDate(month.year(), month.month(), day));
    }
    return dates;
}

bool isTaken(const DevStore &store, const QString &professionalId, qint64 startUtcMs, int minutes,
             const QString &ignoreId)
{
    const qint64 endUtcMs = startUtcMs + qint64(minutes) * 60'000;
    for (const DevReservation &r : store.reservations()) {
        // Reservations that are neither confirmed nor requests leave their time open. The ignored
        // id lets a reservation be checked against the others without colliding with itself.
        if (r.professionalId != professionalId || r.id == ignoreId || !(r.isConfirmed() || r.isRequest()))
            continue;
        // Both intervals exclude their end, so a session may start at the very minute another
        // finishes.
        if (r.startUtcMs < endUtcMs && startUtcMs < r.endUtcMs())
            return true;
    }
    return false;
}

int sessionMinutes(const DevStore &store, const QString &professionalId)
{
    // The settings are held in a local because the iterator found below points into them.
    const Json settings = store.bookingSettings(professionalId);
    const auto found = settings.find("sessionDurationMinutes");
    // A missing, non-integer, zero or negative setting falls through to 50.
    if (found != settings.end() && found->is_number_integer() && found->get<int>() > 0)
        return found->get<int>();
    return 50;
}

namespace {

// The offered hour starts of a date and whether they come from the weekly schedule.
std::pair<QList<int>, bool> offeredHours(const DevStore &store, const DevProfessional &professional, QDate date,
                                         bool *enabled)
{
    // The date's own hours, else those of the latest earlier date of the same
    // weekday that repeats weekly (the list is sorted by date).
    std::optional<DevDayHours> exact;
    // Each later match overwrites the earlier one, so the sort order of the list is what makes the
    // latest date win.
    std::optional<DevDayHours> repeating;
    for (const DevDayHours &hours : store.dayHours(professional.id)) {
        if (hours.date == date)
            exact = hours;
        else if (hours.repeatWeekly && hours.date < date && hours.date.dayOfWeek() == date.dayOfWeek())
            repeating = hours;
    }
    // The date's own entry wins even when it is disabled, which is how a single date is closed
    // despite a weekly rule.
    const std::optional<DevDayHours> applying = exact ? exact : repeating;
    QList<int> starts;
    if (applying) {
        *enabled = applying->enabled;
        if (applying->enabled) {
            for (const QString &hour : applying->hours)
                if (const auto minutes = parseHm(hour))
                    starts.append(*minutes);
        }
        return {starts, false};
    }
    // Qt numbers Sunday 7 and the schedule numbers it 0; the other weekdays agree.
    const int dayOfWeek = date.dayOfWeek() % 7;
    *enabled = false;
    for (const DevWeekDay &day : store.weeklySchedule(professional.id)) {
        if (day.dayOfWeek != dayOfWeek || !day.enabled)
            continue;
        *enabled = !day.ranges.isEmpty();
        for (const auto &[from, to] : day.ranges) {
            const auto a = parseHm(from);
            const auto b = parseHm(to);
            if (!a || !b)
                continue;
            // An hour is offered only when its whole slot fits: 09:00 to 12:30 gives 9, 10 and 11,
            // since 12 would run until 13:00.
            for (int hour = firstGridHour; hour <= lastGridHour; ++hour)
                if (hour * 60 >= *a && hour * 60 + slotMinutes <= *b)
                    starts.append(hour * 60);
        }
    }
    return {starts, true};
}

} // namespace

Day dayOf(const DevStore &store, const DevProfessional &professional, QDate date)
{
    Day day;
    day.date = date;
    bool enabled = false;
    const auto [starts, followsWeekly] = offeredHours(store, professional, date, &enabled);
    // A date counts as open only if it also has at least one start, so an enabled entry with no
    // readable hours shows as closed.
    day.enabled = enabled && !starts.isEmpty();
    day.followsWeekly = followsWeekly;
    const QList<DevBlock> blocks = store.blocksOf(professional.id);
    const QList<DevReservation> reservations = store.reservations();
    for (int hour = firstGridHour; hour <= lastGridHour; ++hour) {
        Slot slot;
        const int minute = hour * 60;
        slot.start = hm(minute);
        slot.available = day.enabled && starts.contains(minute);
        for (const DevBlock &block : blocks) {
            // Both the first and the last day of a block are included.
            if (date < block.startDate || date > block.endDate)
                continue;
            if (block.fullDay) {
                slot.blocked = true;
            } else {
                // A missing bound becomes empty text, which parseHm rejects, so a partial block
                // needs both times to have an effect.
                const auto from = parseHm(block.fromHHMM.value_or(QString()));
                const auto to = parseHm(block.toHHMM.value_or(QString()));
                // Any overlap blocks the whole slot: 10:30 to 11:15 blocks both 10:00 and 11:00.
                if (from && to && minute < *to && *from < minute + slotMinutes)
                    slot.blocked = true;
            }
        }
        // Blocks are compared in wall-clock minutes, but reservations are stored as instants, so
        // the slot is converted first.
        const qint64 slotStart = utcMsAt(professional, date, QTime(hour, 0));
        const qint64 slotEnd = slotStart + qint64(slotMinutes) * 60'000;
        for (const DevReservation &r : reservations) {
            if (r.professionalId != professional.id || !(r.isConfirmed() || r.isRequest()))
                continue;
            if (r.startUtcMs < slotEnd && slotStart < r.endUtcMs()) {
                // The first overlapping reservation in store order marks the slot. The optional is
                // set even if the name is empty, so the slot still does not count as free.
                slot.reservedBy = r.clientName;
                slot.recurring = r.cadence != 0;
                break;
            }
        }
        day.hourSlots.append(slot);
    }
    return day;
}

// Writes the grid in slot order; a slot nobody holds has a null reservedBy.
Json dayJson(const Day &day)
{
    Json items = Json::array();
    for (const Slot &slot : day.hourSlots) {
        Json item;
        item["start"] = text(slot.start);
        item["available"] = slot.available;
        item["blocked"] = slot.blocked;
        item["reservedBy"] = optionalText(slot.reservedBy);
        item["recurring"] = slot.recurring;
        items.push_back(item);
    }
    Json body;
    body["date"] = text(day.date.toString(Qt::ISODate));
    body["enabled"] = day.enabled;
    body["followsWeekly"] = day.followsWeekly;
    body["slots"] = items;
    return body;
}

} // namespace devagenda
