/*
 * Holds the therapist's schedule in memory and keeps it in step with the booking API. A load
 * awaits the API, stores the answer and emits changed(), on which listeners read the cache again;
 * a few calls pass their answer straight to the caller instead. Appointments enter through
 * setAppointments, which also rebuilds the day index that appointmentsOn and appointmentsIn read,
 * so list and index change together. Weekly edits stay local until saveSchedule sends them, with
 * weekdays translated between the server's Sunday 0 and the application's 7.
 */
#include "services/agenda/staff_agenda_service.h"

#include "core/http_failure.h"
#include "time/clinic_time.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

using models::DateBlock;
using models::ReservationDto;
using models::StaffAppointmentRow;
using models::WeekDaySchedule;
using professional_calendar::CalendarDateRange;

namespace {

Q_LOGGING_CATEGORY(lcStaffAgenda, "halvora.staff-agenda")

QDate deviceToday()
{
    // Today in the computer's own zone, which can be a different day from the clinic's.
    return ClinicTime::deviceLocal(ClinicTime::nowUtc()).date();
}

// The server writes Sunday as 0; the application numbers it 7.
int appWeekday(int dayOfWeek)
{
    return dayOfWeek == 0 ? 7 : dayOfWeek;
}

} // namespace

// The week starts as seven closed days, so scheduleFor finds each weekday before anything has been
// loaded. The appointment list and its index both start empty and so agree without a rebuild.
StaffAgendaService::StaffAgendaService(BookingApiService &api, QObject *parent)
    : QObject(parent), _api(api), _focusDate(deviceToday()), _weeklySchedule(emptyWeek())
{
}

StaffAgendaService::~StaffAgendaService() = default;

QList<WeekDaySchedule> StaffAgendaService::emptyWeek()
{
    QList<WeekDaySchedule> week;
    for (int weekday = 1; weekday <= 7; ++weekday)
        week.append(WeekDaySchedule(weekday, false, {}));
    return week;
}

// ---- Mapping -------------------------------------------------------------------------

StaffAppointmentRow StaffAgendaService::mapAppointment(ReservationDto reservation)
{
    return StaffAppointmentRow::fromReservation(std::move(reservation));
}

DateBlock StaffAgendaService::mapBlock(const models::StaffBlockDto &block)
{
    DateBlock mapped;
    mapped.groupId = block.groupId();
    mapped.range = CalendarDateRange{professional_calendar::dateOnly(block.startDate()),
                                     professional_calendar::dateOnly(block.endDate())};
    // A missing reason is held as empty text; addBlock turns empty text back into no reason when
    // sending.
    mapped.reason = block.reason().value_or(QString());
    mapped.fullDay = block.fullDay();
    mapped.fromHHMM = block.fromHHMM();
    mapped.toHHMM = block.toHHMM();
    return mapped;
}

// ---- Loading ---------------------------------------------------------------------------

core::Task<> StaffAgendaService::loadProfile()
{
    // The fields are all read before the first member is assigned, so a failed request or a
    // refused profile leaves the id, the zone and the slot length as they were.
    const core::Json profile = co_await _api.staffMe();
    const core::JsonReader reader(profile);
    // Read only to refuse a profile of the wrong shape; not kept.
    reader.opt<QString>("displayName");
    reader.opt<QString>("localName");
    reader.opt<QString>("localId");
    const std::optional<QString> professionalId = reader.opt<QString>("professionalId");
    const std::optional<QString> timeZoneId = reader.opt<QString>("timeZoneId");
    // A slot length that is not a positive number keeps the one we have.
    std::optional<double> slot;
    try {
        slot = reader.opt<double>("slotDurationMinutes");
    } catch (const core::JsonTypeError &) {
    }
    _professionalId = professionalId;
    ClinicTime::setTimeZoneId(timeZoneId.value_or(QString()));
    // The fraction is dropped before the test: 45.9 is kept as 45, while 0.5 becomes 0 and is
    // refused. The upper bound keeps the conversion to int within range.
    if (slot && std::isfinite(*slot) && std::trunc(*slot) > 0 && *slot < 1e9)
        _slotDurationMinutes = int(std::trunc(*slot));
    emit changed();
}

core::Task<> StaffAgendaService::loadProfileForZone()
{
    // C++ does not allow co_await inside a catch handler, so the failure is carried out of it and
    // the second request is made below.
    std::exception_ptr failure;
    try {
        co_await loadProfile();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || ClinicTime::timeZoneRead())
        co_return;
    std::optional<models::ProfessionalDto> record;
    try {
        // Sets the clinic zone from the record it finds.
        record = co_await _api.getCurrentProfessional();
    } catch (...) {
        record.reset();
    }
    // The error passed on is the profile's, not that of the fallback request. A record alone is
    // not enough: the zone must have been read as well.
    if (!record || !ClinicTime::timeZoneRead())
        std::rethrow_exception(failure);
}

core::Task<> StaffAgendaService::loadAgenda(QDateTime from, QDateTime to)
{
    // Rows that keep the answer and read what they do not sort by on demand:
    // a year holds thousands of appointments.
    QList<StaffAppointmentRow> rows = co_await _api.getAgendaRows(from, to);
    // Replaces the whole list, including manual bookings added since the last load; the index is
    // rebuilt before listeners hear of it. The selected appointment is a separate copy and is not
    // touched.
    setAppointments(std::move(rows));
    emit changed();
}

core::Task<> StaffAgendaService::loadAvailability()
{
    const models::StaffAvailabilityDto availability = co_await _api.getAvailability();
    // Zero or a negative length keeps the current one, as in loadProfile.
    if (availability.slotDurationMinutes() > 0)
        _slotDurationMinutes = availability.slotDurationMinutes();

    // Built by counting from 1 to 7 rather than by following the answer, so the week comes out
    // complete and in order whatever the server sends. If a weekday appears twice, the first entry
    // counts.
    QList<WeekDaySchedule> week;
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const auto &days = availability.days();
        const auto found = std::find_if(days.begin(), days.end(), [weekday](const models::StaffWeekDayDto &day) {
            return appWeekday(day.dayOfWeek()) == weekday;
        });
        if (found == days.end()) {
            // A weekday the server does not mention becomes a closed day without hours.
            week.append(WeekDaySchedule(weekday, false, {}));
            continue;
        }
        QList<models::TimeRange> ranges;
        for (const models::StaffTimeRangeDto &range : found->ranges())
            ranges.append({range.start(), range.end()});
        week.append(WeekDaySchedule(weekday, found->enabled(), std::move(ranges)));
    }
    _weeklySchedule = std::move(week);

    // Read into a local first: if this request throws, the held blocks are still the old ones.
    QList<DateBlock> blocks = co_await readBlocks();
    _blocks = std::move(blocks);
    emit changed();
}

core::Task<bool> StaffAgendaService::hasOfferedHours()
{
    // Asks the server rather than the cached week, which may hold edits not yet saved. Neither the
    // cache nor the listeners are touched.
    const models::StaffAvailabilityDto availability = co_await _api.getAvailability();
    const auto &days = availability.days();
    const bool offered =
        std::any_of(days.begin(), days.end(), [](const models::StaffWeekDayDto &day) { return day.enabled(); });
    co_return offered;
}

core::Task<QList<models::StaffDayAvailability>> StaffAgendaService::loadDailyAvailability(QDate from, QDate to)
{
    // The answer goes to the caller only; these days are not part of the cache.
    QList<models::StaffDayAvailability> days = co_await _api.getDailyAvailability(from, to);
    co_return days;
}

core::Task<QList<models::StaffDayAvailability>> StaffAgendaService::saveDailyAvailability(
    QList<models::StaffDayAvailabilityInput> days)
{
    QList<models::StaffDayAvailability> stored = co_await _api.updateDailyAvailability(days);
    // The days are already stored at this point. Letting a failed reload escape would report a
    // successful save as a failure and lose the stored days that the caller is waiting for.
    try {
        co_await loadAvailability();
    } catch (...) {
        qCWarning(lcStaffAgenda).noquote() << QStringLiteral("StaffAgendaService.saveDailyAvailability refresh failed: ")
                                                  + core::errorText(std::current_exception());
    }
    co_return stored;
}

core::Task<QList<models::DayAvailabilityDto>> StaffAgendaService::loadMonthAvailability(QDate date)
{
    // Only the year and month of `date` count, so any day of the month gives the same request.
    QList<models::DayAvailabilityDto> days = co_await _api.getMonthAvailability(date.year(), date.month());
    co_return days;
}

// ---- Booking requests ---------------------------------------------------------------------

core::Task<QList<ReservationDto>> StaffAgendaService::loadPendingRequests()
{
    QList<ReservationDto> requests = co_await _api.getPendingRequests();
    // Reached only when the request succeeded; a failure leaves the old list in place and sends
    // neither signal.
    _pendingRequests = requests;
    emit changed();
    emit pendingRequestsRead();
    co_return requests;
}

core::Task<> StaffAgendaService::refreshPendingRequests()
{
    try {
        co_await loadPendingRequests();
    } catch (...) {
        // Asked for an account that has signed out since: nothing to report.
        if (!core::isCancelledFailure(std::current_exception()))
            qCWarning(lcStaffAgenda).noquote() << QStringLiteral("StaffAgendaService.refreshPendingRequests failed: ")
                                                      + core::errorText(std::current_exception());
    }
}

void StaffAgendaService::forgetAccount()
{
    _professionalId.reset();
    // The same value as the member's initialiser; keep the two equal, so that a new account starts
    // like a new service.
    _slotDurationMinutes = 60;
    _focusDate = deviceToday();
    _selectedAppointment.reset();
    // Goes through setAppointments so that the day index is emptied with the rows; clearing the
    // list alone would leave positions pointing at nothing.
    setAppointments({});
    _pendingRequests.clear();
    _weeklySchedule = emptyWeek();
    _blocks.clear();
    emit changed();
}

void StaffAgendaService::clearPendingRequests()
{
    if (_pendingRequests.isEmpty())
        return;
    _pendingRequests.clear();
    emit changed();
}

core::Task<StaffAgendaService::NewReservationsCheck> StaffAgendaService::checkNewReservations(QDateTime since)
{
    const models::StaffNewReservationsDto answer = co_await _api.hasNewReservations(since);
    // The server's time of the check goes back with the flag. Nothing is cached and no signal is
    // sent.
    NewReservationsCheck check{answer.checkedAtUtc(), answer.hasNewReservations()};
    co_return check;
}

// ---- Manual bookings -------------------------------------------------------------------------

core::Task<StaffAgendaService::ManualBooking> StaffAgendaService::createManualReservation(
    BookingApiService::ManualReservation reservation)
{
    const models::ManualReservationResult result = co_await _api.createManualReservation(reservation);
    StaffAppointmentRow row = mapAppointment(result.appointment);
    // Copied after the wait, so rows that another load stored in the meantime are kept.
    QList<StaffAppointmentRow> rows = _appointments;
    const QString bookedId = row.id();
    // A row with the same id is replaced where it stands, which avoids a duplicate and keeps its
    // place in cache order. A new one goes to the end whatever its date, since the index does the
    // sorting by day.
    const auto same = std::find_if(rows.begin(), rows.end(),
                                   [&bookedId](const StaffAppointmentRow &cached) { return cached.hasId(bookedId); });
    if (same != rows.end())
        *same = row;
    else
        rows.append(row);
    setAppointments(std::move(rows));
    emit changed();
    ManualBooking booking{std::move(row), result.skippedDates};
    co_return booking;
}

// ---- Weekly schedule ------------------------------------------------------------------------------

WeekDaySchedule StaffAgendaService::scheduleFor(int weekday) const
{
    for (const WeekDaySchedule &day : _weeklySchedule) {
        if (day.weekday() == weekday)
            return day;
    }
    // Reached when the cached week has no entry for the number, as with 0 or 8.
    throw std::out_of_range("No weekday " + std::to_string(weekday) + " in the weekly schedule");
}

void StaffAgendaService::updateSchedule(WeekDaySchedule day)
{
    // Monday's entry takes the edited flag and ranges but stays Monday, so the
    // week keeps its seven weekdays in order whatever weekday the editor held.
    QList<WeekDaySchedule> week = _weeklySchedule;
    for (WeekDaySchedule &entry : week) {
        if (entry.weekday() == 1)
            entry = entry.copyWith(day.enabled(), day.ranges());
    }
    _weeklySchedule = std::move(week);
    emit changed();
}

void StaffAgendaService::copySchedule(QSet<int> weekdays)
{
    // Monday is copied before the loop. If the set contains 1, Monday is rewritten with its own
    // values, and numbers that are no weekday match nothing. The change stays local until
    // saveSchedule.
    const WeekDaySchedule monday = scheduleFor(1);
    QList<WeekDaySchedule> week = _weeklySchedule;
    for (WeekDaySchedule &entry : week) {
        if (weekdays.contains(entry.weekday()))
            entry = WeekDaySchedule(entry.weekday(), monday.enabled(), monday.ranges());
    }
    _weeklySchedule = std::move(week);
    emit changed();
}

QList<models::StaffWeekDayDto> StaffAgendaService::toWire(const QList<WeekDaySchedule> &days)
{
    QList<models::StaffWeekDayDto> wire;
    wire.reserve(days.size());
    for (const WeekDaySchedule &day : days) {
        models::StaffWeekDayDto::Fields f;
        // The reverse of appWeekday: Sunday goes from 7 back to 0.
        f.dayOfWeek = day.weekday() == 7 ? 0 : day.weekday();
        // A day switched on but without hours is sent as closed; the schedule passed in keeps its
        // flag.
        f.enabled = day.enabled() && !day.ranges().isEmpty();
        for (const models::TimeRange &range : day.ranges())
            f.ranges.append(models::StaffTimeRangeDto(range.start, range.end));
        wire.append(models::StaffWeekDayDto(std::move(f)));
    }
    return wire;
}

core::Task<> StaffAgendaService::saveSchedule(std::optional<QList<WeekDaySchedule>> days)
{
    // Held by value across the wait, so edits made to the cached week while the request runs do
    // not alter what is being sent.
    const QList<WeekDaySchedule> sent = days ? *days : _weeklySchedule;
    const QList<models::StaffWeekDayDto> wire = toWire(sent);
    co_await _api.updateWeeklySchedule(wire);
    if (days) {
        // The list is cached exactly as given, so the caller has to pass all seven days, Monday to
        // Sunday, as the readers of the week expect.
        _weeklySchedule = sent;
        emit changed();
    }
}

// ---- Blocks -------------------------------------------------------------------------------------

core::Task<> StaffAgendaService::addBlock(DateBlock block)
{
    const std::optional<QString> reason = block.reason.isEmpty() ? std::nullopt : std::optional<QString>(block.reason);
    const models::StaffBlockDto stored = co_await _api.createBlock(block.range.start, block.range.end, block.fullDay,
                                                                   block.fromHHMM, block.toHHMM, reason);
    // The held block is built from the answer, not from the argument, so it carries the group id
    // that deleteBlock needs later.
    _blocks.append(mapBlock(stored));
    emit changed();
}

core::Task<QList<DateBlock>> StaffAgendaService::readBlocks()
{
    // Leaves `_blocks` alone; loadAvailability and findBlock store the result themselves once the
    // whole list has been read.
    const QList<models::StaffBlockDto> stored = co_await _api.getBlocks();
    QList<DateBlock> blocks;
    blocks.reserve(stored.size());
    for (const models::StaffBlockDto &block : stored)
        blocks.append(mapBlock(block));
    co_return blocks;
}

bool StaffAgendaService::sameBlock(const DateBlock &a, const DateBlock &b)
{
    // Group ids are left out of the comparison on purpose of matching a block that has none yet
    // with its stored counterpart.
    if (a.range.start != b.range.start || a.range.end != b.range.end || a.fullDay != b.fullDay)
        return false;
    // Outer spaces do not count: " Viaje " and "Viaje" are the same reason.
    if (a.reason.trimmed() != b.reason.trimmed())
        return false;
    // Both blocks have the same scope by now. Hours are compared only for part-day blocks, since
    // they mean nothing for a full day.
    return a.fullDay || (a.fromHHMM == b.fromHHMM && a.toHHMM == b.toHHMM);
}

core::Task<std::optional<DateBlock>> StaffAgendaService::findBlock(DateBlock block)
{
    QList<DateBlock> blocks = co_await readBlocks();
    _blocks = std::move(blocks);
    emit changed();
    std::optional<DateBlock> found;
    // If several stored blocks match, the first in the server's order is returned.
    for (const DateBlock &held : std::as_const(_blocks)) {
        if (sameBlock(held, block)) {
            found = held;
            break;
        }
    }
    co_return found;
}

core::Task<> StaffAgendaService::deleteBlock(QString groupId)
{
    if (!groupId.isEmpty())
        co_await _api.deleteBlock(groupId);
    // Runs only after the server accepted the deletion, because a failure leaves the coroutine
    // above. Held blocks that share the group id go together.
    _blocks.removeIf([&groupId](const DateBlock &block) { return block.groupId == groupId; });
    emit changed();
}

QList<DateBlock> StaffAgendaService::upcomingBlocks() const
{
    const QDate today = deviceToday();
    QList<DateBlock> upcoming;
    for (const DateBlock &block : _blocks) {
        // The last day still counts: a block from the 1st to the 5th is listed on the 5th and gone
        // on the 6th.
        if (block.range.end >= today)
            upcoming.append(block);
    }
    // Stable, so blocks that start on the same day keep their held order.
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const DateBlock &a, const DateBlock &b) { return a.range.start < b.range.start; });
    return upcoming;
}

// ---- Appointment queries -------------------------------------------------------------------------

void StaffAgendaService::setAppointments(QList<StaffAppointmentRow> rows)
{
    _appointments = std::move(rows);
    // The index holds positions in the list, so it is out of date as soon as the list changes.
    // Assign `_appointments` here and nowhere else. No signal is sent; that is left to the caller.
    rebuildIndex();
}

namespace {

// A start time's first four UTF-16 units as one number, the later ones lower:
// two starts whose numbers differ sort as their texts do (a missing unit
// counts as 0, and a text that ends first sorts first), so texts are compared
// only when the numbers tie.
quint64 startKey(const QString &start)
{
    quint64 key = 0;
    const qsizetype size = start.size();
    // "09:30" and "09:35" both pack to "09:3" and tie, so their texts decide; "09:30" and "10:00"
    // already differ in the first unit.
    for (qsizetype i = 0; i < 4; ++i)
        key = (key << 16) | (i < size ? start.at(i).unicode() : 0u);
    return key;
}

} // namespace

void StaffAgendaService::rebuildIndex()
{
    const qsizetype count = _appointments.size();
    _byDay.resize(count);
    std::iota(_byDay.begin(), _byDay.end(), qsizetype(0));
    // Day and start are taken from each row once, so the sorts below compare plain numbers and
    // rarely go back to the rows.
    std::vector<qint64> days(static_cast<std::size_t>(count));
    std::vector<quint64> starts(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const StaffAppointmentRow &row = _appointments.at(i);
        // An invalid date has the lowest Julian day there is, so such rows come before all real
        // days, the same order that QDate's own comparison gives in appointmentsIn.
        days[std::size_t(i)] = row.date().toJulianDay();
        starts[std::size_t(i)] = startKey(row.start());
    }
    const auto earlierDay = [&days](qsizetype a, qsizetype b) { return days[std::size_t(a)] < days[std::size_t(b)]; };
    // HH:MM texts sort chronologically.
    const auto earlierStart = [this, &starts](qsizetype a, qsizetype b) {
        const quint64 x = starts[std::size_t(a)];
        const quint64 y = starts[std::size_t(b)];
        if (x != y)
            return x < y;
        const QString &first = _appointments.at(a).start();
        const QString &second = _appointments.at(b).start();
        // Rows often share one text.
        return first.constData() != second.constData() && first < second;
    };
    // The server answers in time order, so the rows usually come grouped by
    // day already; stable sorts keep equal starts in cache order.
    if (!std::is_sorted(_byDay.begin(), _byDay.end(), earlierDay))
        std::stable_sort(_byDay.begin(), _byDay.end(), earlierDay);
    _byDate.clear();
    // Each pass takes one run of equal days. Days 10, 10, 11 give the spans {0, 2} and {2, 1}.
    for (qsizetype k = 0; k < count;) {
        const qint64 day = days[std::size_t(_byDay.at(k))];
        qsizetype next = k + 1;
        while (next < count && days[std::size_t(_byDay.at(next))] == day)
            ++next;
        const auto first = _byDay.begin() + k;
        const auto last = _byDay.begin() + next;
        if (next - k <= 32) {
            // A day holds a few dozen rows at most: an insertion sort needs
            // no buffer and is quickest there.
            for (auto it = first + 1; it < last; ++it) {
                // Later starts move up one place until the row fits. The comparison is strict, so
                // a row stops behind an equal start: 09:00, 10:00, 09:00 at positions 0, 1, 2
                // become 0, 2, 1, with ties in cache order.
                const qsizetype position = *it;
                auto hole = it;
                for (; hole > first && earlierStart(position, *(hole - 1)); --hole)
                    *hole = *(hole - 1);
                *hole = position;
            }
        } else if (!std::is_sorted(first, last, earlierStart)) {
            std::stable_sort(first, last, earlierStart);
        }
        // Any row of the run would do for the key, as they share the date.
        _byDate.insert(_appointments.at(*first).date(), DaySpan{k, next - k});
        k = next;
    }
}

QList<StaffAppointmentRow> StaffAgendaService::appointmentsOn(QDate date) const
{
    QList<StaffAppointmentRow> rows;
    const auto found = _byDate.constFind(date);
    if (found == _byDate.constEnd())
        return rows;
    rows.reserve(found->count);
    // The span counts places in `_byDay`, and each place there gives a position in
    // `_appointments`; the two must not be mixed up.
    for (qsizetype k = found->first; k < found->first + found->count; ++k)
        rows.append(_appointments.at(_byDay.at(k)));
    return rows;
}

QList<StaffAppointmentRow> StaffAgendaService::appointmentsIn(CalendarDateRange range) const
{
    QList<qsizetype> positions;
    const QDate first = range.start;
    const QDate last = range.end;
    // An invalid end or a range that runs backwards gives no rows.
    if (first.isValid() && last.isValid() && first <= last) {
        // The index runs by day: the range's rows lie in one run of it.
        const auto dateAt = [this](qsizetype position) { return _appointments.at(position).date(); };
        // A binary search, which works only because `_byDay` is ordered by day. The second search
        // starts where the first ended and stops after the last row dated `last`, so both ends are
        // included.
        const auto from = std::partition_point(_byDay.begin(), _byDay.end(),
                                               [&](qsizetype position) { return dateAt(position) < first; });
        const auto to = std::partition_point(from, _byDay.end(),
                                             [&](qsizetype position) { return dateAt(position) <= last; });
        positions = QList<qsizetype>(from, to);
    }
    // The run comes by day and start time; sorting the positions restores cache order, for example
    // 2, 0, 1 to 0, 1, 2.
    std::sort(positions.begin(), positions.end());
    QList<StaffAppointmentRow> rows;
    rows.reserve(positions.size());
    for (const qsizetype position : positions)
        rows.append(_appointments.at(position));
    return rows;
}

std::optional<StaffAppointmentRow> StaffAgendaService::appointmentById(const QString &id) const
{
    // Goes through the rows one by one, as the index knows days but not ids, and returns a copy.
    for (const StaffAppointmentRow &row : _appointments) {
        if (row.hasId(id))
            return row;
    }
    return std::nullopt;
}

void StaffAgendaService::removeAppointment(const QString &id)
{
    QList<StaffAppointmentRow> rows = _appointments;
    // Changes the cache only; no request goes to the server.
    rows.removeIf([&id](const StaffAppointmentRow &row) { return row.hasId(id); });
    setAppointments(std::move(rows));
    // The selected appointment is a copy of its own, so it would otherwise outlive the removed row
    // in the detail.
    if (_selectedAppointment && _selectedAppointment->hasId(id))
        _selectedAppointment.reset();
    emit changed();
}
