/*
 * Keeps the state behind the therapist's agenda and turns service data into what the compact and
 * desktop layouts read. A load restores the stored mode, then reads the clinic's zone and booking
 * window first, because the dates asked for afterwards depend on them. Changes of mode, month or
 * desktop range set the new state, notify, and then fetch through loadCoveredRange(), which fills
 * the one session list that the day, week and month queries filter. Coroutines that touch members
 * after a co_await take an alive guard first and stop once it reads false.
 */
#include "ui/views/agenda/agenda/agenda_view_model.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/app_time.h"
#include "core/service_locator.h"
#include "models/agenda/week_day_schedule.h"
#include "models/shared/paged_result_dto.h"
#include "platform/preferences.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "time/recurrence_label.h"
#include "ui/views/agenda/agenda/agenda_rows.h"

#include <QHash>
#include <QLoggingCategory>

#include <QSet>

#include <algorithm>

Q_LOGGING_CATEGORY(lcAgendaViewModel, "halvora.agenda")

using professional_calendar::CalendarDateRange;
using professional_calendar::DayAvailability;

namespace {

// Indexed with dayOfWeek() - 1, so Monday has to stay first and Sunday last.
const QStringList kWeekdayAbbreviations = {QStringLiteral("Lun"), QStringLiteral("Mar"), QStringLiteral("Mié"),
                                           QStringLiteral("Jue"), QStringLiteral("Vie"), QStringLiteral("Sáb"),
                                           QStringLiteral("Dom")};
const QStringList kMonthNames = {QStringLiteral("Enero"),   QStringLiteral("Febrero"), QStringLiteral("Marzo"),
                                 QStringLiteral("Abril"),   QStringLiteral("Mayo"),    QStringLiteral("Junio"),
                                 QStringLiteral("Julio"),   QStringLiteral("Agosto"),  QStringLiteral("Septiembre"),
                                 QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};

// Needs a valid date: an invalid QDate has month 0, which would index position -1.
QString monthNameOf(QDate date)
{
    return kMonthNames.at(date.month() - 1);
}

QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate lastOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

// Works in minutes of the day, so 09:05 reaches formatClock() as 545.
QString hhmm(const core::CivilDateTime &value)
{
    return formatClock(value.hour() * 60 + value.minute());
}

// Preferences are optional: without the service callers get nullptr, and the calendar mode is then
// neither read nor stored.
platform::Preferences *preferencesOrNone()
{
    core::ServiceLocator &locator = core::locator();
    return locator.isRegistered<platform::Preferences>() ? &locator.get<platform::Preferences>() : nullptr;
}

// Routes and panels answer with a QVariant; only a valid one that converts to true makes the
// callers refresh.
bool isTrue(const QVariant &value)
{
    return value.isValid() && value.toBool();
}

} // namespace

// The services come from the locator at construction; only the preferences are checked for
// registration first and may be absent. A null scheduler falls back to the application's.
AgendaViewModel::AgendaViewModel(core::Scheduler *scheduler, QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _dialogs(core::locator().get<core::DialogService>()),
      _booking(core::locator().get<BookingApiService>()),
      _sesiones(core::locator().get<SesionesApiService>()),
      _pacientes(core::locator().get<PacientesApiService>()),
      _agenda(core::locator().get<StaffAgendaService>()),
      _desktopDialogs(core::locator().get<DesktopDialogService>()),
      _preferences(preferencesOrNone()),
      _scheduler(scheduler ? *scheduler : core::appScheduler()),
      _actions(*this, _dialogs, _pacientes, _navigation)
{
    _selectedDate = today();
    _agendaConnection = connect(&_agenda, &StaffAgendaService::changed, this, [this] { notifyListeners(); });
    // The present minute and today's date are computed when read, so listeners must be told at
    // intervals for them to move on while no data changes.
    _repaintTimer = _scheduler.every(repaintIntervalMs, [this] {
        if (!_disposed)
            notifyListeners();
    });
}

// Cancels the timers here as well, for a view model that is destroyed without dispose(): their
// callbacks hold `this`.
AgendaViewModel::~AgendaViewModel()
{
    _repaintTimer.cancel();
    _pollTimer.cancel();
}

// Stops both timers and the service connection before the base class is disposed. The flag also
// makes a poll already under way drop its result.
void AgendaViewModel::dispose()
{
    _disposed = true;
    _repaintTimer.cancel();
    _pollTimer.cancel();
    disconnect(_agendaConnection);
    core::BaseViewModel::dispose();
}

bool AgendaViewModel::timersRunning() const
{
    return _repaintTimer.isActive() || _pollTimer.isActive();
}

// ---- Loading ---------------------------------------------------------------------------

core::Task<> AgendaViewModel::load()
{
    const core::AliveToken::Guard alive = aliveGuard();
    restoreCalendarMode();
    const QString key = contentKey();
    // The task is handed to runBusy() under the content key, the same key showSkeleton() asks
    // about.
    core::Task<> work = agendaLoad();
    co_await runBusy(key, std::move(work));
    if (!alive)
        co_return;
    // The poll starts after the load because the load sets the instant it checks from; without
    // that instant a tick returns at once.
    startPoll();
    notifyListeners();
}

// Reloads without marking the content busy. The exception is held until after the alive check,
// since members may only be touched once that has passed; it then becomes the content's error,
// while a success clears an earlier one.
core::Task<> AgendaViewModel::refresh()
{
    const core::AliveToken::Guard alive = aliveGuard();
    std::exception_ptr failure;
    try {
        co_await agendaLoad();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        setErrorFor(contentKey(), failure);
    else
        clearErrorFor(contentKey());
    notifyListeners();
}

// Hides the banner and notifies before the reload, so it is already gone while the requests are
// being read.
core::Task<> AgendaViewModel::applyNewReservationsBanner()
{
    _showNewReservationsBanner = false;
    notifyListeners();
    co_await refresh();
}

// Only the stored text "month" leads to the month mode; a missing service, any other text or a
// failed read gives the week.
void AgendaViewModel::restoreCalendarMode()
{
    _calendarMode = AgendaCalendarMode::week;
    if (!_preferences)
        return;
    try {
        if (_preferences->readString(QString::fromLatin1(calendarModeKey)) == QStringLiteral("month"))
            _calendarMode = AgendaCalendarMode::month;
    } catch (...) {
        _calendarMode = AgendaCalendarMode::week;
    }
}

void AgendaViewModel::storeCalendarMode(const QString &value)
{
    if (!_preferences)
        return;
    try {
        _preferences->writeString(QString::fromLatin1(calendarModeKey), value);
    } catch (...) {
        // A preference that cannot be written only costs the mode at the next start.
    }
}

// The full load, step by step. A failure to read the zone or the sessions leaves as an exception
// and ends the load; the booking window, availability, pending requests and poll baseline each
// handle their own failure and let the rest go on.
core::Task<> AgendaViewModel::agendaLoad()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Of the staff profile the agenda needs only the clinic's zone, to place
    // its days and times: a zone already read is enough.
    co_await _agenda.loadProfileForZone();
    if (!alive)
        co_return;
    int window = 90;
    try {
        const models::ProfessionalBookingSettingsDto settings = co_await _booking.getMyBookingSettings();
        window = settings.bookingWindowDays();
    } catch (...) {
        window = 90;
    }
    if (!alive)
        co_return;
    // A window of zero or less gets the same 90 days as settings that could not be read; a window
    // of 30 stays 30.
    _bookingWindowDays = window < 1 ? 90 : window;
    co_await readAvailability();
    if (!alive)
        co_return;
    if (_calendarMode == AgendaCalendarMode::month) {
        co_await loadVisibleMonth();
    } else {
        // The selected day must be one that week() lists. With a window of 30, the day 30 days
        // from today is kept, while yesterday or the day 31 days ahead goes back to today.
        const QDate first = today();
        if (_selectedDate < first || _selectedDate > first.addDays(_bookingWindowDays))
            _selectedDate = first;
        co_await loadCoveredRange();
    }
    if (!alive)
        co_return;
    // Only the requests' banner depends on the pending requests: failing,
    // they leave the agenda standing and the banner as it was.
    try {
        const QList<models::ReservationDto> pending = co_await _agenda.loadPendingRequests();
        if (!alive)
            co_return;
        _pendingRequestCount = int(pending.size());
    } catch (...) {
        if (!alive)
            co_return;
        qCDebug(lcAgendaViewModel).noquote()
            << QStringLiteral("AgendaViewModel.agendaLoad pending requests: ") + core::errorText(std::current_exception());
    }
    // Sets the poll's baseline. Whether this check found new requests is ignored, because the
    // pending ones have just been read; only its instant is kept.
    const QDateTime nowUtc = ClinicTime::nowUtc().toQDateTimeUtc();
    bool baselineFailed = false;
    try {
        const StaffAgendaService::NewReservationsCheck check = co_await _agenda.checkNewReservations(nowUtc);
        if (alive)
            _lastCheckedAtUtc = check.checkedAtUtc;
    } catch (...) {
        baselineFailed = true;
    }
    if (!alive)
        co_return;
    // Without a baseline from this load or an earlier one, the present instant lets polling begin.
    // An earlier baseline is kept instead, so that requests made since then are still reported.
    if (baselineFailed && !_lastCheckedAtUtc)
        _lastCheckedAtUtc = ClinicTime::nowUtc().toQDateTimeUtc();
    // From here on showSkeleton() is false, also during later loads.
    _loadedOnce = true;
    notifyListeners();
}

CalendarDateRange AgendaViewModel::coveredRange() const
{
    return _covered;
}

QDateTime AgendaViewModel::rangeBound(QDate date) const
{
    // The clinic's midnight: appointment days are clinic days.
    return ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(date)).toQDateTimeUtc();
}

// Reads one range that serves both layouts: the compact mode's days first, then widened to the
// desktop's. `_sessions` is replaced only after all three reads have succeeded, so a failure keeps
// the earlier rows.
core::Task<> AgendaViewModel::loadCoveredRange()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QDate now = today();
    QDate from;
    QDate to;
    if (_calendarMode == AgendaCalendarMode::month) {
        // Past days of the current month are left out: on the 12th, a month of 30 days is read
        // from the 12th to the 30th, before the desktop's days are added.
        from = std::max(visibleMonth(), now);
        to = lastOfMonth(visibleMonth());
    } else {
        from = now;
        to = now.addDays(_bookingWindowDays);
    }
    const QList<QDate> shown = desktopDays();
    if (!shown.isEmpty()) {
        // From the day before the first one shown: a session of that evening
        // that runs past midnight takes the first hours of the first day.
        from = std::min(from, shown.first().addDays(-1));
        to = std::max(to, shown.last());
    }
    _covered = CalendarDateRange{from, to};
    // The end is the midnight after the last day: the server reads it as exclusive.
    const QDateTime start = rangeBound(from);
    const QDateTime end = rangeBound(to.addDays(1));
    co_await _agenda.loadAgenda(start, end);
    if (!alive)
        co_return;
    const QList<models::ReservationDto> reservations = co_await _booking.getAgenda(start, end);
    if (!alive)
        co_return;
    // No patient is given, so recorded sessions are asked for by date alone.
    const std::optional<QString> noPatient;
    const std::optional<QDateTime> desde = start;
    const std::optional<QDateTime> hasta = end;
    const models::PagedResultDto<models::SesionDto> recorded = co_await _sesiones.list(noPatient, desde, hasta);
    if (!alive)
        co_return;
    _sessions = mapSessions(reservations, recorded.items());
    notifyListeners();
}

// Turns reservations into rows in start order, joined to recorded sessions by reservation id. A
// complete transcription gives `reviewNote`; otherwise the first session still to begin gives
// `next`, later ones `upcoming` and those already begun `noteReady`. At 10:00, sessions at 09:00,
// 11:00 and 12:00 without a transcription become `noteReady`, `next` and `upcoming`.
QList<AgendaSession> AgendaViewModel::mapSessions(const QList<models::ReservationDto> &reservations,
                                                  const QList<models::SesionDto> &recorded) const
{
    QList<models::ReservationDto> sorted = reservations;
    // The loop gives `next` to the first coming session it meets, so it needs this order. The
    // stable sort keeps equal starts as they were received.
    std::stable_sort(sorted.begin(), sorted.end(), [](const models::ReservationDto &a, const models::ReservationDto &b) {
        return a.startDate() < b.startDate();
    });
    const core::CivilDateTime now = ClinicTime::now();
    bool nextGiven = false;
    QList<AgendaSession> out;
    for (const models::ReservationDto &reservation : sorted) {
        const core::CivilDateTime start = ClinicTime::wall(reservation.startDate());
        const core::CivilDateTime end = ClinicTime::wall(reservation.endDate());
        // Points into `recorded`, which outlives the loop. The first recorded session with the
        // reservation's id wins, and null means none was found.
        const models::SesionDto *match = nullptr;
        for (const models::SesionDto &sesion : recorded) {
            if (sesion.reservationId() && *sesion.reservationId() == reservation.id()) {
                match = &sesion;
                break;
            }
        }
        AgendaSession session;
        if (match && match->estadoTranscripcion() == models::EstadoTranscripcion::completa) {
            session.status = AgendaStatus::reviewNote;
        } else if (!nextGiven && !(start < now)) {
            // A session starting at this very instant still counts as coming. One with a complete
            // transcription has been handled above and does not use up `next`.
            session.status = AgendaStatus::next;
            nextGiven = true;
        } else {
            session.status = start < now ? AgendaStatus::noteReady : AgendaStatus::upcoming;
        }
        // The row belongs to the clinic day it starts on: a session from 23:30 to 00:20 keeps the
        // first day's date, with "00:20" as its end.
        session.date = start.date();
        session.start = hhmm(start);
        session.end = hhmm(end);
        // A missing name and one made only of spaces both fall back to the generic word.
        const QString name = reservation.ownerName().value_or(QString()).trimmed();
        session.clientName = name.isEmpty() ? QStringLiteral("Paciente") : name;
        session.reservation = reservation;
        session.isOnline = reservation.isOnline();
        session.modalityLabel = session.isOnline ? QStringLiteral("Online") : QStringLiteral("Presencial");
        // Reads `session.start`, so it must come after the start has been formatted.
        session.recurrenceLabel = recurrence_label::recurrencePillText(int(reservation.recurrenceCadence()),
                                                                       session.start, reservation.seriesWeekday());
        if (match) {
            session.sesionId = match->id();
            session.sessionNumber = match->numeroSesion();
        }
        out.append(session);
    }
    return out;
}

// The availability is read and notified first, so days can be graded before the sessions arrive.
// Its result is not needed: a failed read sets its own flag and the sessions are loaded all the
// same.
core::Task<> AgendaViewModel::loadVisibleMonth()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await readMonthAvailability();
    if (!alive)
        co_return;
    co_await loadCoveredRange();
}

// The result speaks of this read alone, while `_availabilityUnread` says that no read has
// succeeded yet. After one success, a failed reload returns false but leaves that flag false.
core::Task<bool> AgendaViewModel::readAvailability()
{
    const core::AliveToken::Guard alive = aliveGuard();
    bool read = true;
    try {
        co_await _agenda.loadAvailability();
    } catch (...) {
        read = false;
        qCDebug(lcAgendaViewModel).noquote()
            << QStringLiteral("AgendaViewModel availability: ") + core::errorText(std::current_exception());
    }
    if (!alive)
        co_return false;
    // A reload that fails keeps what an earlier one read.
    _availabilityRead = _availabilityRead || read;
    _availabilityUnread = !_availabilityRead;
    notifyListeners();
    co_return read;
}

// The month is held in a local because the visible one can change during the wait. A failure is
// flagged only if its month is still the one shown.
core::Task<bool> AgendaViewModel::readMonthAvailability()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QDate month = visibleMonth();
    _monthReadFailed = false;
    std::optional<QList<models::DayAvailabilityDto>> days;
    try {
        days = co_await _agenda.loadMonthAvailability(month);
    } catch (...) {
        qCDebug(lcAgendaViewModel).noquote()
            << QStringLiteral("AgendaViewModel month availability: ") + core::errorText(std::current_exception());
    }
    if (!alive)
        co_return false;
    if (days) {
        _monthAvailability.clear();
        for (const models::DayAvailabilityDto &day : std::as_const(*days))
            _monthAvailability.insert(day.date(), day);
        // Tags the stored days with their month, so that availabilityOf() does not grade another
        // month's days from them.
        _monthAvailabilityOf = month;
    } else if (month == visibleMonth()) {
        _monthReadFailed = true;
    }
    notifyListeners();
    co_return days.has_value();
}

// A failed reload of a month that is already held does not count as unread, because its earlier
// days still stand.
bool AgendaViewModel::monthAvailabilityUnread() const
{
    return _monthReadFailed && _monthAvailabilityOf != visibleMonth();
}

// Repeats only the reads that are still lacking. It has its own busy key, so a second call during
// the wait does nothing.
core::Task<> AgendaViewModel::retryAvailability()
{
    const QString key = availabilityKey();
    if (busy(key))
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    setBusyFor(key, true);
    notifyListeners();
    bool read = true;
    if (_availabilityUnread) {
        const bool weekly = co_await readAvailability();
        if (!alive)
            co_return;
        read = weekly;
    }
    // Mode and month are examined here, after the first wait, because the user may have changed
    // them meanwhile.
    if (_calendarMode == AgendaCalendarMode::month && monthAvailabilityUnread()) {
        const bool month = co_await readMonthAvailability();
        if (!alive)
            co_return;
        read = read && month;
    }
    // The key must be released on this path whether the reads succeeded or not, or later retries
    // would return at the top.
    setBusyFor(key, false);
    notifyListeners();
    // A retry reports its failure on the page, whereas the reads themselves only log it and set
    // their flags.
    if (!read)
        tellOnPage(QStringLiteral("Todavía no se pudo cargar tu disponibilidad."));
}

// The callback holds `this`, so the timer must be cancelled before the object goes, as dispose()
// and the destructor do.
void AgendaViewModel::startPoll()
{
    _pollTimer = _scheduler.every(pollIntervalMs, [this] {
        if (_disposed || !_lastCheckedAtUtc)
            return;
        core::spawn(pollOnce(), "AgendaViewModel.poll");
    });
}

// Asks what is new since the last check, then moves on to the instant the check returned. If the
// check itself fails, the instant stays where it was and the next tick asks from there again.
core::Task<> AgendaViewModel::pollOnce()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Tested again because this is a coroutine of its own, and the optional is dereferenced below.
    if (_disposed || !_lastCheckedAtUtc)
        co_return;
    try {
        const QDateTime since = *_lastCheckedAtUtc;
        const StaffAgendaService::NewReservationsCheck check = co_await _agenda.checkNewReservations(since);
        if (!alive || _disposed)
            co_return;
        _lastCheckedAtUtc = check.checkedAtUtc;
        if (check.hasNewReservations) {
            const QList<models::ReservationDto> pending = co_await _agenda.loadPendingRequests();
            if (!alive || _disposed)
                co_return;
            _pendingRequestCount = int(pending.size());
            // A poll changes only the count and the banner; the sessions are read again when
            // applyNewReservationsBanner() runs.
            _showNewReservationsBanner = true;
            notifyListeners();
        }
    } catch (...) {
        qCDebug(lcAgendaViewModel).noquote()
            << QStringLiteral("AgendaViewModel.poll failed: ") + core::errorText(std::current_exception());
    }
}

// ---- Day selection and compact modes -----------------------------------------------------------

QDate AgendaViewModel::today() const
{
    // The clinic's day, which can differ from the device's around midnight when their zones
    // differ.
    return ClinicTime::now().date();
}

// Fetches nothing itself: the day's rows are filtered from the sessions already held. The agenda
// service is told the day as well.
void AgendaViewModel::selectDate(QDate date)
{
    _selectedDate = date;
    _agenda.setFocusDate(date);
    notifyListeners();
}

// The current month until one has been chosen. A chosen value is the first of its month, as the
// methods that set it go through firstOfMonth(), so months can be compared as dates.
QDate AgendaViewModel::visibleMonth() const
{
    return _visibleMonth.value_or(firstOfMonth(today()));
}

// Opens the month of the selected day. Mode and month are set before the task is made, because
// loadVisibleMonth() takes its dates from them, and listeners can show the calendar before the
// data arrives.
core::Task<> AgendaViewModel::showMonthView()
{
    if (_calendarMode != AgendaCalendarMode::week)
        co_return;
    _calendarMode = AgendaCalendarMode::month;
    _visibleMonth = firstOfMonth(_selectedDate);
    storeCalendarMode(QStringLiteral("month"));
    notifyListeners();
    const QString key = modelKey();
    core::Task<> work = loadVisibleMonth();
    co_await runBusy(key, std::move(work));
}

// Runs the whole agendaLoad() rather than the range alone, which also brings a selected day
// outside the booking window back to today.
core::Task<> AgendaViewModel::showWeekView()
{
    if (_calendarMode != AgendaCalendarMode::month)
        co_return;
    _calendarMode = AgendaCalendarMode::week;
    storeCalendarMode(QStringLiteral("week"));
    notifyListeners();
    const QString key = modelKey();
    core::Task<> work = agendaLoad();
    co_await runBusy(key, std::move(work));
}

// The current month is the earliest one. The year is compared before the month number, so with
// today in December the following January may go back although 1 is less than 12.
bool AgendaViewModel::canGoPreviousMonth() const
{
    const QDate month = visibleMonth();
    const QDate now = today();
    return month.year() > now.year() || (month.year() == now.year() && month.month() > now.month());
}

// The last month that can be reached is December of next year.
bool AgendaViewModel::canGoNextMonth() const
{
    const QDate following = firstOfMonth(visibleMonth()).addMonths(1);
    return following <= QDate(today().year() + 1, 12, 1);
}

core::Task<> AgendaViewModel::showNextMonth()
{
    if (!canGoNextMonth())
        co_return;
    // Counting from the first of the month leaves addMonths() no day to shorten, as the 31st would
    // be in a month of 30 days.
    _visibleMonth = firstOfMonth(visibleMonth()).addMonths(1);
    notifyListeners();
    const QString key = modelKey();
    core::Task<> work = loadVisibleMonth();
    co_await runBusy(key, std::move(work));
}

core::Task<> AgendaViewModel::showPreviousMonth()
{
    if (!canGoPreviousMonth())
        co_return;
    _visibleMonth = firstOfMonth(visibleMonth()).addMonths(-1);
    notifyListeners();
    const QString key = modelKey();
    core::Task<> work = loadVisibleMonth();
    co_await runBusy(key, std::move(work));
}

// Lists today and the whole booking window, not seven days: both ends are included, so a window of
// 90 gives 91 entries.
QList<AgendaDay> AgendaViewModel::week() const
{
    QSet<QDate> busyDays;
    // A session counts on the day it starts, also one that ends after midnight.
    for (const AgendaSession &session : _sessions)
        busyDays.insert(session.date);
    QList<AgendaDay> days;
    const QDate first = today();
    for (int i = 0; i <= _bookingWindowDays; ++i) {
        const QDate date = first.addDays(i);
        days.append(AgendaDay{date, busyDays.contains(date)});
    }
    return days;
}

QList<AgendaSession> AgendaViewModel::daySessions() const
{
    return sessionsOn(_selectedDate);
}

// What still runs from the evening before into the selected day. It is empty during the skeleton,
// as the placeholder row has no such neighbour.
QList<AgendaSession> AgendaViewModel::visibleContinuing() const
{
    return showSkeleton() ? QList<AgendaSession>() : sessionsContinuingOn(_selectedDate);
}

// True only while the first load is busy; later loads keep the present content on screen.
bool AgendaViewModel::showSkeleton() const
{
    return busy(contentKey()) && !_loadedOnce;
}

// One sample row for the skeleton, built on first use and shared afterwards. It carries no
// reservation, so it stands for no real session.
const QList<AgendaSession> &AgendaViewModel::placeholders()
{
    static const QList<AgendaSession> list = [] {
        AgendaSession session;
        session.start = QStringLiteral("09:00");
        session.end = QStringLiteral("09:50");
        session.clientName = QStringLiteral("Nombre del paciente");
        session.modalityLabel = QStringLiteral("Presencial");
        session.status = AgendaStatus::upcoming;
        return QList<AgendaSession>{session};
    }();
    return list;
}

QList<AgendaSession> AgendaViewModel::visibleSessions() const
{
    return showSkeleton() ? placeholders() : daySessions();
}

// No value means no present-minute mark: during the skeleton, or when another day is selected. At
// 09:30 the value is 570.
std::optional<int> AgendaViewModel::nowMinutes() const
{
    if (showSkeleton() || _selectedDate != today())
        return std::nullopt;
    return currentMinutes();
}

int AgendaViewModel::currentMinutes() const
{
    const core::CivilDateTime now = ClinicTime::now();
    return now.hour() * 60 + now.minute();
}

// Gives "Lun 5" for another day and "Hoy, lun 5" when that day is today.
QString AgendaViewModel::dayTitle() const
{
    const QString text = kWeekdayAbbreviations.at(_selectedDate.dayOfWeek() - 1) + QLatin1Char(' ')
                         + QString::number(_selectedDate.day());
    if (_selectedDate == today())
        return QStringLiteral("Hoy, ") + text.toLower();
    return text;
}

// Follows the selected day, not visibleMonth(), so paging through months leaves it unchanged.
QString AgendaViewModel::monthLabel() const
{
    return monthNameOf(_selectedDate) + QLatin1Char(' ') + QString::number(_selectedDate.year());
}

// Only one request takes the singular; zero takes the plural like the larger counts.
QString AgendaViewModel::pendingRequestsLabel() const
{
    if (_pendingRequestCount == 1)
        return QStringLiteral("1 solicitud espera respuesta");
    return QString::number(_pendingRequestCount) + QStringLiteral(" solicitudes esperan respuesta");
}

// The order of the tests decides the grade. Days outside the window or under a full-day block are
// disabled even if their month was not read; then a month not held gives `unknown`, and a day
// missing from it or not bookable is disabled. The rest go by free slots: up to 2 is `scarce`, 3
// to 5 `limited`, 6 or more `available`.
DayAvailability AgendaViewModel::availabilityOf(QDate date) const
{
    const QDate now = today();
    if (date < now || date > now.addDays(_bookingWindowDays))
        return DayAvailability::disabled;
    // Blocks not read close no day; free hours not read grade none.
    if (!_availabilityUnread)
        for (const models::DateBlock &block : _agenda.blocks())
            if (block.fullDay && block.range.contains(date))
                return DayAvailability::disabled;
    if (_monthAvailabilityOf != firstOfMonth(date))
        return DayAvailability::unknown;
    const auto found = _monthAvailability.constFind(date);
    if (found == _monthAvailability.constEnd() || !found->isBookable())
        return DayAvailability::disabled;
    const int free = found->freeSlotCount();
    if (free <= 2)
        return DayAvailability::scarce;
    if (free > 5)
        return DayAvailability::available;
    return DayAvailability::limited;
}

// Asks only for a block that is not full-day, whereas partialBlocksOn() also demands both clock
// times.
bool AgendaViewModel::hasPartialBlock(QDate date) const
{
    if (_availabilityUnread)
        return false;
    for (const models::DateBlock &block : _agenda.blocks())
        if (!block.fullDay && block.range.contains(date))
            return true;
    return false;
}

// A day is off through a full-day block or because the weekly schedule has its weekday disabled.
// Unlike in availabilityOf(), the booking window plays no part, so past days can be answered too.
bool AgendaViewModel::isDayOff(QDate date) const
{
    // Hours not read make no day off.
    if (_availabilityUnread)
        return false;
    for (const models::DateBlock &block : _agenda.blocks())
        if (block.fullDay && block.range.contains(date))
            return true;
    return !_agenda.scheduleFor(date.dayOfWeek()).enabled();
}

// ---- Desktop range ------------------------------------------------------------------------------------

QDate AgendaViewModel::desktopAnchor() const
{
    // Until a range has been chosen, today is taken afresh on each read, so the desktop moves on
    // at midnight; a chosen anchor stays put.
    return _desktopAnchor.value_or(today());
}

// Each view gives at least one day, which desktopTitle() and desktopEyebrow() rely on for first()
// and last(). The month is filled up to whole weeks from Monday to Sunday: 30 days beginning on a
// Wednesday take 2 days before and 3 after, 35 in all.
QList<QDate> AgendaViewModel::desktopDays() const
{
    const QDate anchor = desktopAnchor();
    QList<QDate> days;
    switch (_desktopView) {
    case AgendaDesktopView::day:
        days.append(anchor);
        break;
    case AgendaDesktopView::week: {
        const QDate monday = mondayOf(anchor);
        for (int i = 0; i < 7; ++i)
            days.append(addDays(monday, i));
        break;
    }
    case AgendaDesktopView::month: {
        const QDate first = mondayOf(firstOfMonth(anchor));
        const QDate last = addDays(mondayOf(lastOfMonth(anchor)), 6);
        for (QDate d = first; d <= last; d = addDays(d, 1))
            days.append(d);
        break;
    }
    }
    return days;
}

QString AgendaViewModel::desktopTitle() const
{
    const QDate anchor = desktopAnchor();
    switch (_desktopView) {
    case AgendaDesktopView::month:
        return monthNameOf(anchor);
    case AgendaDesktopView::week: {
        const QList<QDate> days = desktopDays();
        const QDate first = days.first();
        const QDate last = days.last();
        // Inside one month the day numbers are enough, as in "Semana del 5 al 11"; a week across
        // two months names both.
        if (first.month() == last.month() && first.year() == last.year())
            return QStringLiteral("Semana del %1 al %2").arg(first.day()).arg(last.day());
        return QStringLiteral("Semana del ") + date_labels::dayMonth(first) + QStringLiteral(" al ")
               + date_labels::dayMonth(last);
    }
    case AgendaDesktopView::day: {
        const QString text = date_labels::longDate(anchor);
        // Only the first letter is lowered, because it now follows the prefix; the rest of the
        // text stays as it is.
        if (anchor == today())
            return QStringLiteral("Hoy, ") + text.left(1).toLower() + text.mid(1);
        return text;
    }
    }
    return {};
}

// Complements the title with the month and year: the year alone for the month view, and for a week
// as many month names and years as it touches.
QString AgendaViewModel::desktopEyebrow() const
{
    if (_desktopView == AgendaDesktopView::month)
        return QString::number(desktopAnchor().year());
    const QList<QDate> days = desktopDays();
    const QDate first = days.first();
    const QDate last = days.last();
    // The years are compared first, since at the turn of the year the months differ too and the
    // next test would name only the later year.
    if (first.year() != last.year())
        return monthNameOf(first) + QLatin1Char(' ') + QString::number(first.year()) + QStringLiteral(" – ")
               + monthNameOf(last) + QLatin1Char(' ') + QString::number(last.year());
    if (first.month() != last.month())
        return monthNameOf(first) + QStringLiteral(" – ") + monthNameOf(last) + QLatin1Char(' ')
               + QString::number(last.year());
    return monthNameOf(first) + QLatin1Char(' ') + QString::number(first.year());
}

// The first and last hour rows, both included. At least 8 to 20 are given, widened by whatever
// lies outside on a shown day: a session from 07:30 to 08:20 brings the first hour down to 7.
QPair<int, int> AgendaViewModel::desktopHours() const
{
    int first = 8;
    int last = 20;
    const auto widen = [&](QDate, int startMinute, int endMinute) {
        first = std::min(first, startMinute / 60);
        // The end itself is not occupied, so one minute is taken off: 21:00 is 1260, and 1259 / 60
        // is 20, which adds no empty row. An end of 1440 gives 23.
        last = std::max(last, std::clamp(endMinute - 1, 0, 1439) / 60);
    };
    // One pass over the range's sessions and requests (asking day by day
    // filters and sorts all of them seven times).
    const QList<QDate> days = desktopDays();
    const QSet<QDate> shown(days.cbegin(), days.cend());
    // The end after midnight of a late session takes no hour of the next day
    // (the grid marks it above the hours): one late session would otherwise
    // push the whole week to 00:00 and the therapist's usual hours below the
    // fold.
    for (const AgendaSession &session : _sessions)
        if (shown.contains(session.date))
            widen(session.date, minutesOf(session.start), endMinuteOnItsDay(session));
    for (const models::ReservationDto &request : _agenda.pendingRequests()) {
        const core::CivilDateTime start = ClinicTime::wall(request.startDate());
        if (!shown.contains(start.date()))
            continue;
        const core::CivilDateTime end = ClinicTime::wall(request.endDate());
        // A request running past midnight runs to the end of its day.
        const int endMinute = end.date() > start.date() ? 1440 : end.hour() * 60 + end.minute();
        widen(start.date(), start.hour() * 60 + start.minute(), endMinute);
    }
    for (const QDate &date : days)
        for (const models::DateBlock &block : partialBlocksOn(date))
            widen(date, minutesOf(*block.fromHHMM), minutesOf(*block.toHHMM));
    return {first, last};
}

// Only what starts on the date; sessions running in from the evening before come from
// sessionsContinuingOn().
QList<AgendaSession> AgendaViewModel::sessionsOn(QDate date) const
{
    QList<AgendaSession> out;
    for (const AgendaSession &session : _sessions)
        if (session.date == date)
            out.append(session);
    std::stable_sort(out.begin(), out.end(), [](const AgendaSession &a, const AgendaSession &b) {
        return minutesOf(a.start) < minutesOf(b.start);
    });
    return out;
}

// Looks at the day before and keeps the sessions for which endMinuteOnNextDay() has a value. Asked
// for a Tuesday, it gives Monday's session from 23:30 to 00:20.
QList<AgendaSession> AgendaViewModel::sessionsContinuingOn(QDate date) const
{
    QList<AgendaSession> out;
    const QDate before = date.addDays(-1);
    for (const AgendaSession &session : _sessions)
        if (session.date == before && endMinuteOnNextDay(session))
            out.append(session);
    std::stable_sort(out.begin(), out.end(), [](const AgendaSession &a, const AgendaSession &b) {
        return minutesOf(a.start) < minutesOf(b.start);
    });
    return out;
}

// The start is turned into clinic time before its date is compared, because the same instant can
// fall on another day in UTC.
QList<models::ReservationDto> AgendaViewModel::requestsOn(QDate date) const
{
    QList<models::ReservationDto> out;
    for (const models::ReservationDto &request : _agenda.pendingRequests())
        if (ClinicTime::wall(request.startDate()).date() == date)
            out.append(request);
    std::stable_sort(out.begin(), out.end(), [](const models::ReservationDto &a, const models::ReservationDto &b) {
        return a.startDate() < b.startDate();
    });
    return out;
}

// Only blocks with both clock times are returned, and desktopHours() dereferences them on the
// strength of that. A block whose range spans several days is returned for each of them.
QList<models::DateBlock> AgendaViewModel::partialBlocksOn(QDate date) const
{
    QList<models::DateBlock> out;
    if (_availabilityUnread)
        return out;
    for (const models::DateBlock &block : _agenda.blocks())
        if (!block.fullDay && block.fromHHMM && block.toHHMM && block.range.contains(date))
            out.append(block);
    return out;
}

// The last step of each desktop change. View and anchor must already be set: the first
// notification shows the new range, and loadCoveredRange() takes its dates from it. Until the
// answer arrives, the sessions held so far remain.
core::Task<> AgendaViewModel::reloadRange()
{
    notifyListeners();
    const QString key = rangeKey();
    core::Task<> work = loadCoveredRange();
    co_await runBusy(key, std::move(work));
}

// The anchor is kept, so changing from week to day shows the anchored day, not the Monday.
core::Task<> AgendaViewModel::showDesktopView(AgendaDesktopView view)
{
    if (view == _desktopView)
        co_return;
    _desktopView = view;
    co_await reloadRange();
}

// Day and week steps move the anchor by 1 and 7 days, the latter keeping its weekday. A month step
// lands on the first, so starting from the 31st cannot skip or shorten a month.
core::Task<> AgendaViewModel::showNextDesktopRange()
{
    const QDate anchor = desktopAnchor();
    switch (_desktopView) {
    case AgendaDesktopView::day:
        _desktopAnchor = addDays(anchor, 1);
        break;
    case AgendaDesktopView::week:
        _desktopAnchor = addDays(anchor, 7);
        break;
    case AgendaDesktopView::month:
        _desktopAnchor = firstOfMonth(anchor).addMonths(1);
        break;
    }
    co_await reloadRange();
}

// Mirrors the forward step. After a month step the anchor is on the first, so going forward and
// back again does not return to the day it started from.
core::Task<> AgendaViewModel::showPreviousDesktopRange()
{
    const QDate anchor = desktopAnchor();
    switch (_desktopView) {
    case AgendaDesktopView::day:
        _desktopAnchor = addDays(anchor, -1);
        break;
    case AgendaDesktopView::week:
        _desktopAnchor = addDays(anchor, -7);
        break;
    case AgendaDesktopView::month:
        _desktopAnchor = firstOfMonth(anchor).addMonths(-1);
        break;
    }
    co_await reloadRange();
}

// Keeps the view and moves only the anchor; the range is read again even if today was already
// shown.
core::Task<> AgendaViewModel::showDesktopToday()
{
    _desktopAnchor = today();
    co_await reloadRange();
}

// Sets anchor and view together, so that one reload serves both changes.
core::Task<> AgendaViewModel::openDesktopDay(QDate date)
{
    _desktopAnchor = date;
    _desktopView = AgendaDesktopView::day;
    co_await reloadRange();
}

// dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 2 days, a Sunday 6,
// and a Monday stays.
QDate AgendaViewModel::mondayOf(QDate date)
{
    return date.addDays(1 - date.dayOfWeek());
}

QDate AgendaViewModel::addDays(QDate date, int days)
{
    return date.addDays(days);
}

// ---- Navigation -----------------------------------------------------------------------------------------

core::Task<> AgendaViewModel::openSession(AgendaSession session, bool asPanel)
{
    // Tries three targets in turn: the detail of an appointment the agenda service holds, the note
    // awaiting review, and last the patient's latest session note. The session is taken by value
    // so that the coroutine keeps its own copy across the waits.
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = session.reservation ? session.reservation->id() : QString();
    const std::optional<models::StaffAppointmentRow> cached = _agenda.appointmentById(id);
    if (cached) {
        // Must come before the detail opens, because neither the panel factory nor the route is
        // given the appointment.
        _agenda.setSelectedAppointment(cached);
        QVariant result;
        if (asPanel && _detailPanelFactory) {
            QWidget *panel = _detailPanelFactory();
            // A panel closed without an answer leaves `result` invalid, which isTrue() reads as no
            // change.
            const std::optional<QVariant> answer = co_await _desktopDialogs.showSidePanel(panel, 440);
            if (answer)
                result = *answer;
        } else {
            NavigatorStateExtension routes(_navigation);
            result = co_await routes.navigateToTurnoDetalleView();
        }
        // The guard is tested before refresh(), since the view model may have been destroyed while
        // the detail was open.
        if (alive && isTrue(result))
            co_await refresh();
        co_return;
    }
    if (session.status == AgendaStatus::reviewNote) {
        NavigatorStateExtension routes(_navigation);
        // mapSessions() gives the `reviewNote` status only with a recorded session, whose id it
        // stores in the same row.
        const std::optional<QString> sesionId = session.sesionId;
        const QVariant result = co_await routes.navigateToSessionNoteView(sesionId);
        if (alive && isTrue(result))
            co_await refresh();
        co_return;
    }
    co_await openLastSession(session);
}

// A missing patient id becomes an empty string and a present one is trimmed; what follows from it
// is left to the shared action.
core::Task<> AgendaViewModel::openLastSession(AgendaSession session)
{
    const QString pacienteId =
        session.reservation ? session.reservation->pacienteId().value_or(QString()).trimmed() : QString();
    co_await _actions.openLastSessionNote(pacienteId);
}

// The agenda is read again only when the route answers true, so leaving it without a result costs
// no reload.
core::Task<> AgendaViewModel::openManualReservation()
{
    const core::AliveToken::Guard alive = aliveGuard();
    NavigatorStateExtension routes(_navigation);
    const QVariant result = co_await routes.navigateToTurnoManualView();
    if (alive && isTrue(result))
        co_await refresh();
}

core::Task<> AgendaViewModel::openRequests()
{
    NavigatorStateExtension routes(_navigation);
    // The empty optional opens the requests route with no request singled out; openRequest() gives
    // the same route one.
    const std::optional<models::ReservationDto> none;
    co_await routes.navigateToBookingRequestView(none);
}

// The request is taken by value, so the coroutine does not depend on the caller's list, which a
// reload could replace.
core::Task<> AgendaViewModel::openRequest(models::ReservationDto request)
{
    NavigatorStateExtension routes(_navigation);
    const std::optional<models::ReservationDto> given = request;
    co_await routes.navigateToBookingRequestView(given);
}

core::Task<> AgendaViewModel::openAvailability()
{
    NavigatorStateExtension routes(_navigation);
    co_await routes.navigateToDisponibilidadView();
}

#include "moc_agenda_view_model.cpp"
