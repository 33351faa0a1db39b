/*
 * Holds the state and the rules of a three-step booking: pick or type a patient, pick a day and a
 * start time, then choose whether it repeats. Loaded free starts, agenda rows and the weekly
 * schedule are turned on demand into open days, slots and collisions, so the getters are computed
 * from the current selection and not stored. Setters change the selection, notify listeners and,
 * once there is both a slot and a repetition, spawn a read of the agenda over the whole series.
 * Work that awaits holds an alive guard and checks it before touching members again, because the
 * page can close meanwhile. Booking ends in agendar(), which validates, holds a busy key and lets
 * crear() send the request or recover one that got no answer.
 */
#include "ui/views/agenda/turno_manual/turno_manual_view_model.h"
#include "text/spanish_count.h"

#include "core/app_time.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/professional_calendar.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/shell/current_route_service.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "time/recurrence_label.h"
#include "time/time_of_day.h"

#include <algorithm>

using time_of_day::formatHm;
using time_of_day::tryParseHm;

using models::StaffAppointmentRow;
using models::TimeRange;
namespace pc = professional_calendar;

using date_labels::dayMonth;
using date_labels::shortDate;

namespace {

const QString kBusqueda = QStringLiteral("busqueda");
const QString kNombre = QStringLiteral("nombre");
const QString kApellido = QStringLiteral("apellido");
const QString kTelefono = QStringLiteral("telefono");

// The month on show is kept as its first day, so two months can be compared as plain dates and
// adding a month never runs into a shorter one.
QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate lastOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

// The clinic's midnight at the start of `date`: appointment days are clinic days.
QDateTime rangeBound(QDate date)
{
    return ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(date)).toQDateTimeUtc();
}

// Releases a busy key however the awaited work ends.
class BusyScope
{
public:
    BusyScope(core::BaseViewModel &model, QString key, core::AliveToken::Guard alive)
        : _model(model), _key(std::move(key)), _alive(std::move(alive))
    {
        _model.setBusyFor(_key, true);
    }
    ~BusyScope()
    {
        // The model may be destroyed while the awaited work is suspended, which leaves the
        // reference dangling, so the guard is read before the model is touched.
        if (_alive)
            _model.setBusyFor(_key, false);
    }
    // A copy would release the key a second time, possibly while another holder still had it busy.
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    // Not owned: the guard below tells whether it still exists.
    core::BaseViewModel &_model;
    QString _key;
    core::AliveToken::Guard _alive;
};

} // namespace

TurnoManualViewModel::TurnoManualViewModel(QObject *parent) : TurnoManualViewModel(Params{}, parent) {}

// Only the services are taken here and nothing is loaded, so the first schedule read waits for
// init() or initSerie().
TurnoManualViewModel::TurnoManualViewModel(Params params, QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _dialogs(core::locator().get<core::DialogService>()),
      _agenda(core::locator().get<StaffAgendaService>()),
      _booking(core::locator().get<BookingApiService>()),
      _pacientes(core::locator().get<PacientesApiService>()),
      _scheduler(core::appScheduler()),
      _modoSerie(params.modoSerie),
      _pacienteId(std::move(params.pacienteId)),
      _pacienteNombre(std::move(params.pacienteNombre))
{
    // Day, month and weekday are set together so that the getters give consistent answers even
    // before init() has run.
    const QDate now = today();
    _selectedDate = now;
    _month = firstOfMonth(now);
    _weekday = now.dayOfWeek();
    // A new patient typed in "Crear paciente" is asked about before any road
    // out of the page throws it away.
    if (core::locator().isRegistered<CurrentRouteService>())
        core::locator().get<CurrentRouteService>().addUnsentTextGuard(this, [this] { return tieneNuevoPacienteSinAgendar(); });
}

TurnoManualViewModel::~TurnoManualViewModel() = default;

bool TurnoManualViewModel::tieneNuevoPacienteSinAgendar() const
{
    // Booked (the page is leaving with it), or on the wire: nothing is lost.
    if (_agendado || agendando() || _pacienteId)
        return false;
    // The search text is left out on purpose: only the three fields that crear() would send for a
    // new patient count as unsent work.
    for (const QString &name : {kNombre, kApellido, kTelefono})
        if (!formValue(name).isEmpty())
            return true;
    return false;
}

// ---- Form values ------------------------------------------------------------------------------

void TurnoManualViewModel::setFormValue(const QString &name, const QString &value)
{
    // Stored as typed; the trimming happens on reading, so spaces in the middle of typing are not
    // taken away from the stored value.
    _formValues.insert(name, value);
}

QString TurnoManualViewModel::formValue(const QString &name) const
{
    // A field that was never set reads as an empty string, so callers need only an emptiness test,
    // and a field holding just spaces counts as empty.
    return _formValues.value(name).trimmed();
}

// ---- Clock and names --------------------------------------------------------------------------

QDate TurnoManualViewModel::today()
{
    return ClinicTime::deviceLocal(ClinicTime::nowUtc()).date();
}

int TurnoManualViewModel::minuteOfDay()
{
    // Minutes since midnight, the same scale that parsed slot times are compared on: 14:30 gives
    // 14 * 60 + 30 = 870.
    const core::CivilDateTime now = ClinicTime::deviceLocal(ClinicTime::nowUtc());
    return now.time().hour() * 60 + now.time().minute();
}

QString TurnoManualViewModel::weekdayName(int weekday)
{
    static const QStringList names{QStringLiteral("Lunes"),   QStringLiteral("Martes"), QStringLiteral("Miércoles"),
                                   QStringLiteral("Jueves"),  QStringLiteral("Viernes"), QStringLiteral("Sábado"),
                                   QStringLiteral("Domingo")};
    // Weekdays are numbered as QDate::dayOfWeek() does, 1 for Monday to 7 for Sunday, hence the
    // shift by one. An invalid date has weekday 0 and yields an empty name instead of an index out
    // of range.
    return weekday >= 1 && weekday <= 7 ? names.at(weekday - 1) : QString();
}

QString TurnoManualViewModel::countText(qsizetype count)
{
    return spanish_count::sesiones(count);
}

// ---- Start ------------------------------------------------------------------------------------

core::Task<> TurnoManualViewModel::init()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QDate now = today();
    QDate start = _agenda.focusDate().isValid() ? _agenda.focusDate() : now;
    // A focus date in the past is pulled up to today, so the wizard never opens on a day that is
    // over.
    if (start < now)
        start = now;
    _selectedDate = start;
    _month = firstOfMonth(start);
    _weekday = start.dayOfWeek();
    // Listeners hear about the starting day before the reads begin, so it can be shown while the
    // schedule loads.
    notifyListeners();
    core::Task<> work = loadHorarios(true);
    co_await runBusy(QString::fromLatin1(kBusyHorarios), std::move(work));
}

core::Task<> TurnoManualViewModel::reload()
{
    // Unlike init(), this passes false, so a reload refreshes the data and leaves the chosen day
    // where it is.
    core::Task<> work = loadHorarios(false);
    co_await runBusy(QString::fromLatin1(kBusyHorarios), std::move(work));
}

core::Task<> TurnoManualViewModel::loadHorarios(bool alignDay)
{
    const core::AliveToken::Guard alive = aliveGuard();
    // The weekly schedule is awaited before anything else because alignToWorkingDay() below
    // decides by it. A failure here or in the month read is not caught and travels up to the
    // caller.
    co_await _agenda.loadAvailability();
    if (!alive)
        co_return;
    co_await loadMonthHorarios();
    if (!alive)
        co_return;
    if (alignDay)
        alignToWorkingDay();
    notifyListeners();
}

void TurnoManualViewModel::alignToWorkingDay()
{
    // Nothing moves when there is no usual schedule to align to, or when the selected weekday
    // already has working hours.
    if (!tieneHorarioHabitual() || weekdayHasRanges(_selectedDate.dayOfWeek()))
        return;
    const QDate now = today();
    // Looks at today and the 20 days after it, three full weeks, and takes the first day with
    // working hours. If today is a Saturday and only Mondays have ranges, offset 2 is chosen. If
    // none is found the selection stays.
    for (int offset = 0; offset < 21; ++offset) {
        const QDate candidate = now.addDays(offset);
        if (!weekdayHasRanges(candidate.dayOfWeek()))
            continue;
        _selectedDate = candidate;
        _month = firstOfMonth(candidate);
        // A weekday picked explicitly for the series survives the move; otherwise it follows the
        // selected day.
        if (!_weekdayPinned)
            _weekday = candidate.dayOfWeek();
        return;
    }
}

core::Task<> TurnoManualViewModel::loadMonthHorarios()
{
    const QDate first = firstOfMonth(_month);
    const QDate last = lastOfMonth(_month);
    // Both reads run at once; the free starts swallow their own failure.
    core::Task<> freeStarts = loadFreeStartsForMonth(first, last);
    // A failure of this read does come out of the co_await below, so callers that must not fail
    // have to catch it.
    core::Task<> agenda = loadAgendaRows(first, last);
    co_await freeStarts;
    co_await agenda;
}

core::Task<> TurnoManualViewModel::loadFreeStartsForMonth(QDate first, QDate last)
{
    const core::AliveToken::Guard alive = aliveGuard();
    QList<models::StaffDayAvailability> days;
    try {
        days = co_await _agenda.loadDailyAvailability(first, last);
    } catch (...) {
        // The free starts are optional. Without them the days stay absent from the map, and the
        // calendar and slots fall back to the weekly schedule.
        co_return;
    }
    if (!alive)
        co_return;
    // A late answer still writes its days, after clearing the month shown now.
    for (auto it = _freeStarts.begin(); it != _freeStarts.end();) {
        // Erasing returns the next valid iterator, so the loop advances by hand only when an entry
        // is kept. Other months stay cached.
        if (it.key().year() == _month.year() && it.key().month() == _month.month())
            it = _freeStarts.erase(it);
        else
            ++it;
    }
    for (const models::StaffDayAvailability &day : days) {
        QStringList starts;
        for (const models::StaffHourSlot &slot : day.hourSlots()) {
            // A start counts as free only when all three conditions hold: available, not blocked
            // and not reserved by someone.
            if (slot.available() && !slot.blocked() && !slot.reservedBy())
                starts.append(slot.start());
        }
        // A day with no free start is still stored, with an empty list. That means "known to be
        // full", which the readers treat differently from a missing day, meaning "not known".
        _freeStarts.insert(day.date(), starts);
    }
}

core::Task<> TurnoManualViewModel::loadAgendaRows(QDate from, QDate to)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QDateTime start = rangeBound(from);
    // The end is midnight of the day after `to`, so the whole last day is covered. For 1 to 31
    // March the range runs up to the start of 1 April.
    const QDateTime end = rangeBound(to.addDays(1));
    QList<StaffAppointmentRow> rows = co_await _booking.getAgendaRows(start, end);
    if (!alive)
        co_return;
    setAgendaRows(std::move(rows));
}

void TurnoManualViewModel::setAgendaRows(QList<StaffAppointmentRow> rows)
{
    // The index below stores positions in this list, so both must be replaced together; changing
    // the list alone would leave positions pointing at other rows or past the end. The new rows
    // replace the old ones entirely and are not merged with them.
    _agendaRows = std::move(rows);
    _rowsByDate.clear();
    for (qsizetype i = 0; i < _agendaRows.size(); ++i)
        _rowsByDate[_agendaRows.at(i).date()].append(i);
}

QList<StaffAppointmentRow> TurnoManualViewModel::rowsOn(QDate date) const
{
    QList<StaffAppointmentRow> rows;
    // Looked up with constFind because operator[] on a non-const hash or map would add an empty
    // entry for each day asked about.
    const auto found = _rowsByDate.constFind(date);
    if (found == _rowsByDate.constEnd())
        return rows;
    rows.reserve(found->size());
    for (const qsizetype position : *found)
        rows.append(_agendaRows.at(position));
    return rows;
}

// ---- Weekly schedule --------------------------------------------------------------------------

bool TurnoManualViewModel::tieneHorarioHabitual() const
{
    for (const models::WeekDaySchedule &day : _agenda.weeklySchedule()) {
        if (day.enabled() && !day.ranges().isEmpty())
            return true;
    }
    return false;
}

// A weekday that is missing from the schedule, disabled, or enabled without ranges counts as
// having no working hours.
bool TurnoManualViewModel::weekdayHasRanges(int weekday) const
{
    for (const models::WeekDaySchedule &day : _agenda.weeklySchedule()) {
        if (day.weekday() == weekday)
            return day.enabled() && !day.ranges().isEmpty();
    }
    return false;
}

QList<TimeRange> TurnoManualViewModel::rangesFor(QDate date) const
{
    const int weekday = date.dayOfWeek();
    if (weekdayHasRanges(weekday)) {
        for (const models::WeekDaySchedule &day : _agenda.weeklySchedule()) {
            if (day.weekday() == weekday)
                return day.ranges();
        }
    }
    // An empty list here means a day off within a known schedule. The 08:00 to 20:00 range below
    // is only for staff with no usual hours at all, who would otherwise have nothing to offer on
    // days whose free starts are unknown.
    if (tieneHorarioHabitual())
        return {};
    return {TimeRange{QStringLiteral("08:00"), QStringLiteral("20:00")}};
}

// ---- Calendar ---------------------------------------------------------------------------------

QSet<int> TurnoManualViewModel::availableDays() const
{
    // Three sources are tried for each day from today on. Loaded free starts decide alone when
    // present, so a full Tuesday is left out even if Tuesdays are worked. Without them the weekly
    // schedule decides by its enabled weekdays, and with no usual schedule every remaining day is
    // offered.
    QSet<int> days;
    const QDate now = today();
    const bool usual = tieneHorarioHabitual();
    const int count = _month.daysInMonth();
    for (int day = 1; day <= count; ++day) {
        const QDate date(_month.year(), _month.month(), day);
        if (date < now)
            continue;
        const auto known = _freeStarts.constFind(date);
        if (known != _freeStarts.constEnd()) {
            if (!known->isEmpty())
                days.insert(day);
            continue;
        }
        if (!usual) {
            days.insert(day);
            continue;
        }
        for (const models::WeekDaySchedule &schedule : _agenda.weeklySchedule()) {
            if (schedule.weekday() == date.dayOfWeek() && schedule.enabled()) {
                days.insert(day);
                break;
            }
        }
    }
    return days;
}

std::optional<int> TurnoManualViewModel::todayDay() const
{
    const QDate now = today();
    // No number is given when another month is on show, otherwise the same day number would be
    // marked in the wrong month.
    if (now.year() == _month.year() && now.month() == _month.month())
        return now.day();
    return std::nullopt;
}

std::optional<int> TurnoManualViewModel::selectedDayNumber() const
{
    if (_selectedDate.year() == _month.year() && _selectedDate.month() == _month.month())
        return _selectedDate.day();
    return std::nullopt;
}

core::Task<> TurnoManualViewModel::nextMonth()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QDate candidate = _month.addMonths(1);
    // The last reachable month is the one holding the day 180 days from today. On 15 January 2025
    // that day is 14 July, so July can be opened and August cannot.
    const QDate limit = firstOfMonth(today().addDays(180));
    if (candidate > limit)
        co_return;
    _month = candidate;
    // Notified once right away for the new month and again after the read, so the page turn does
    // not wait for the network.
    notifyListeners();
    co_await loadMonthHorarios();
    if (alive)
        notifyListeners();
}

core::Task<> TurnoManualViewModel::previousMonth()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QDate candidate = _month.addMonths(-1);
    // Compared by month, so the current month can always be reopened even though some of its days
    // are past.
    if (candidate < firstOfMonth(today()))
        co_return;
    _month = candidate;
    notifyListeners();
    co_await loadMonthHorarios();
    if (alive)
        notifyListeners();
}

void TurnoManualViewModel::selectDay(int day)
{
    // The day number belongs to the month on show. A day that month lacks, such as 31 in April,
    // gives an invalid date and is ignored.
    const QDate date(_month.year(), _month.month(), day);
    if (!date.isValid())
        return;
    _selectedDate = date;
    // The slot was built from the free times of the previous day and may not exist on this one, so
    // it has to be chosen again.
    _selectedSlot.reset();
    if (!_weekdayPinned)
        _weekday = date.dayOfWeek();
    _errorText.reset();
    notifyListeners();
}

// ---- Slots ------------------------------------------------------------------------------------

int TurnoManualViewModel::durationMinutes() const
{
    // An explicit length wins over the staff setting, and a staff setting below 1 becomes 60
    // minutes, so the fallback never gives a zero or negative length.
    if (_durationOverride)
        return *_durationOverride;
    const int staff = _agenda.slotDurationMinutes();
    return staff < 1 ? 60 : staff;
}

QList<HorarioSlot> TurnoManualViewModel::slotsOfDay() const
{
    const auto known = _freeStarts.constFind(_selectedDate);
    // An empty optional means the day was not loaded, and only then are working ranges passed
    // along. A loaded day with an empty list stays a list, so a full day is not filled again from
    // the weekly schedule.
    const std::optional<QStringList> starts =
        known == _freeStarts.constEnd() ? std::nullopt : std::optional<QStringList>(*known);
    QList<TimeRange> ranges;
    if (!starts)
        ranges = rangesFor(_selectedDate);
    QList<TimeRange> held;
    for (const StaffAppointmentRow &row : rowsOn(_selectedDate))
        held.append(TimeRange{row.start(), row.end()});
    QList<HorarioSlot> built = buildHorarioSlots(durationMinutes(), held, starts, ranges);
    // Only today needs the clock; slots of other days are returned as built.
    if (_selectedDate != today())
        return built;
    QList<HorarioSlot> open;
    open.reserve(built.size());
    for (const HorarioSlot &slot : built) {
        if (slotStillOpen(slot))
            open.append(slot);
    }
    return open;
}

bool TurnoManualViewModel::slotStillOpen(const HorarioSlot &slot) const
{
    const std::optional<int> start = tryParseHm(slot.start);
    if (!start)
        return true;
    // A slot stays open until its length has run out, not just until it starts. With 60 minutes,
    // 10:00 is still offered at 10:59 (659 < 660) and gone at 11:00. A start that cannot be parsed
    // is kept.
    return minuteOfDay() < *start + durationMinutes();
}

QString TurnoManualViewModel::slotsTitle() const
{
    return weekdayName(_selectedDate.dayOfWeek()) + QStringLiteral(" ") + QString::number(_selectedDate.day());
}

QString TurnoManualViewModel::durationLabel() const
{
    return QString::number(durationMinutes()) + QStringLiteral(" min");
}

bool TurnoManualViewModel::diaFueraDeHorario() const
{
    // Also true when there is no usual schedule at all, since no day can then lie within it.
    return !tieneHorarioHabitual() || !weekdayHasRanges(_selectedDate.dayOfWeek());
}

bool TurnoManualViewModel::cargandoHorarios() const
{
    return busy(QString::fromLatin1(kBusyHorarios));
}

bool TurnoManualViewModel::agendando() const
{
    return busy(QString::fromLatin1(kBusyAgendar));
}

void TurnoManualViewModel::selectModality(int value)
{
    _modality = value;
    notifyListeners();
}

void TurnoManualViewModel::selectSlot(const HorarioSlot &slot)
{
    _selectedSlot = slot;
    _errorText.reset();
    notifyListeners();
    startSeriesPreload();
}

// ---- Patient search ---------------------------------------------------------------------------

void TurnoManualViewModel::onBusquedaChanged()
{
    // Each keystroke drops the pending search and starts the wait again, so a burst of typing
    // sends one query.
    _searchDebounce.cancel();
    QPointer<TurnoManualViewModel> self(this);
    _searchDebounce = _scheduler.once(kSearchDebounceMs, [self] {
        // The timer can fire after the model is gone, so it goes through a QPointer, and a model
        // already disposed of is skipped too.
        if (self && !self->isDisposed())
            core::spawn(self->buscar(), "TurnoManualViewModel.buscar");
    });
}

void TurnoManualViewModel::cancelarBusqueda()
{
    _searchDebounce.cancel();
}

core::Task<> TurnoManualViewModel::buscar()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QString query = formValue(kBusqueda);
    // With fewer than two characters nothing is sent and old results are cleared, so matches for a
    // longer text do not linger.
    if (query.size() < 2) {
        _matches.clear();
        _noMatches = false;
        _lastQuery.clear();
        notifyListeners();
        co_return;
    }
    std::optional<models::PagedResultDto<models::PacienteListaDto>> page;
    try {
        const std::optional<QString> filter = query;
        page = co_await _pacientes.list(filter);
    } catch (...) {
        if (!alive)
            co_return;
    }
    // The text may have changed during the wait. An answer for "mar" arriving when the field says
    // "mario" is dropped, so a slow reply cannot replace newer results.
    if (!alive || formValue(kBusqueda) != query)
        co_return;
    if (page) {
        _matches = page->items().mid(0, 6);
        // Set only from an answer that really came back empty. A failed search leaves it false, so
        // a network error is not presented as a patient who does not exist.
        _noMatches = page->items().isEmpty();
        _lastQuery = query;
        // The line that asked to look for a patient has been answered: the
        // results (or the new-patient fields) show instead.
        if (_step == 0)
            _errorText.reset();
    } else {
        _matches.clear();
        _noMatches = false;
        _lastQuery.clear();
    }
    notifyListeners();
}

void TurnoManualViewModel::elegirPaciente(const models::PacienteListaDto &paciente)
{
    _pacienteId = paciente.id();
    _pacienteNombre = paciente.nombreCompleto();
    _matches.clear();
    _noMatches = false;
    _lastQuery.clear();
    // Emptying the stored text also makes buscar() discard a search still on the wire, because its
    // query no longer matches.
    _formValues.insert(kBusqueda, QString());
    _searchDebounce.cancel();
    _errorText.reset();
    // The stored value was changed from the model's side, so whoever shows the search text needs
    // this signal to clear it as well.
    emit busquedaCleared();
    notifyListeners();
}

void TurnoManualViewModel::quitarPaciente()
{
    // The typed new-patient fields are untouched, so pacienteListo() falls back to them and can
    // still be true afterwards.
    _pacienteId.reset();
    _pacienteNombre.reset();
    notifyListeners();
}

QString TurnoManualViewModel::nombrePaciente() const
{
    const QString chosen = _pacienteNombre.value_or(QString()).trimmed();
    // The chosen patient's name takes precedence. The outer trim on the typed pair removes the
    // joining space when only one of the two fields is filled.
    if (!chosen.isEmpty())
        return chosen;
    return (formValue(kNombre) + QStringLiteral(" ") + formValue(kApellido)).trimmed();
}

bool TurnoManualViewModel::pacienteListo() const
{
    // The telephone is not required; a new patient needs only a first name and a surname.
    return _pacienteId.has_value() || (!formValue(kNombre).isEmpty() && !formValue(kApellido).isEmpty());
}

// ---- Steps ------------------------------------------------------------------------------------

bool TurnoManualViewModel::validarPaso()
{
    if (_step == 0 && !pacienteListo()) {
        // The wording depends on whether a search has come back empty, since only then is the user
        // asked to type the new patient's names.
        _errorText = _noMatches ? QStringLiteral("Escribe el nombre y el apellido.")
                                : QStringLiteral("Busca un paciente. Si no aparece, podrás crearlo.");
        notifyListeners();
        return false;
    }
    // The patient step needs no slot yet, so it passes here; both later steps fall through to the
    // slot check.
    if (_step == 0)
        return true;
    if (!_selectedSlot) {
        _errorText = _modoSerie ? QStringLiteral("Elige una hora.") : QStringLiteral("Elige un horario del calendario.");
        notifyListeners();
        return false;
    }
    return true;
}

void TurnoManualViewModel::continuar()
{
    // Steps run from 0 to 2. Validation goes first, so its error text is set even when there is no
    // further step to go to.
    if (!validarPaso() || _step >= 2)
        return;
    ++_step;
    _errorText.reset();
    notifyListeners();
    if (_step == 2)
        startSeriesPreload();
}

void TurnoManualViewModel::atras()
{
    if (_step == 0) {
        cancelar();
        return;
    }
    // Patient, slot and repetition are kept, so going back and forth loses no choices.
    --_step;
    _errorText.reset();
    notifyListeners();
}

void TurnoManualViewModel::cancelar()
{
    _navigation.backFrom(this);
}

// ---- Series -----------------------------------------------------------------------------------

QDate TurnoManualViewModel::primeraFecha() const
{
    if (_cadence == 0)
        return _selectedDate;
    // In a series the weekday can differ from that of the selected day, so the first appointment
    // is derived from both. Every series getter and the booking itself start from this date, which
    // keeps the preview and the request in agreement.
    return pc::firstOnOrAfterWeekday(_selectedDate, _weekday);
}

QList<QDate> TurnoManualViewModel::serieFechas() const
{
    if (_cadence == 0)
        return {};
    return pc::recurrenceDates(primeraFecha(), _cadence, _weekday);
}

QList<QDate> TurnoManualViewModel::collisionDates() const
{
    QList<QDate> taken;
    // Without a repetition or a time there is nothing to compare, so no collision is reported.
    if (_cadence == 0 || !_selectedSlot)
        return taken;
    const std::optional<int> slotStart = tryParseHm(_selectedSlot->start);
    if (!slotStart)
        return taken;
    const int slotEnd = *slotStart + durationMinutes();
    for (const QDate &date : pc::recurrenceDates(primeraFecha(), _cadence, _weekday)) {
        const auto found = _rowsByDate.constFind(date);
        if (found == _rowsByDate.constEnd())
            continue;
        for (const qsizetype position : *found) {
            const StaffAppointmentRow &row = _agendaRows.at(position);
            const std::optional<int> start = tryParseHm(row.start());
            const std::optional<int> end = tryParseHm(row.end());
            // Two intervals overlap when each starts before the other ends. A 60-minute slot at
            // 10:00 spans 600 to 660: a row from 10:30 to 11:30 (630 to 690) collides, while one
            // starting at 11:00 does not, as 660 < 660 is false. Rows with unreadable times are
            // skipped.
            if (start && end && *start < slotEnd && *slotStart < *end) {
                taken.append(date);
                // One overlapping row is enough; stopping here keeps each date in the list once,
                // which the counts rely on.
                break;
            }
        }
    }
    return taken;
}

void TurnoManualViewModel::startSeriesPreload()
{
    if (_cadence == 0 || !_selectedSlot)
        return;
    // Runs in the background, so setters can call this freely; listeners are notified again once
    // the rows arrive.
    core::spawn(ensureSeriesAgenda(), "TurnoManualViewModel.ensureSeriesAgenda");
}

core::Task<> TurnoManualViewModel::ensureSeriesAgenda()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (_cadence == 0 || !_selectedSlot)
        co_return;
    const QList<QDate> dates = pc::recurrenceDates(primeraFecha(), _cadence, _weekday);
    if (dates.isEmpty())
        co_return;
    // The loaded rows replace the previous ones, so the range must also span the month on show;
    // with only the series dates, slotsOfDay() would lose that month's held times. For a series
    // from 20 March to 5 June with March on show, it reads 1 March to 5 June.
    const QDate from = std::min(dates.first(), firstOfMonth(_month));
    const QDate to = std::max(dates.last(), lastOfMonth(_month));
    try {
        co_await loadAgendaRows(from, to);
    } catch (...) {
        // The collision preview is only an aid, so a failed read keeps the rows already loaded and
        // shows no error.
        co_return;
    }
    if (alive)
        notifyListeners();
}

void TurnoManualViewModel::selectCadence(int value)
{
    _cadence = value;
    _errorText.reset();
    notifyListeners();
    startSeriesPreload();
}

void TurnoManualViewModel::selectWeekday(int value)
{
    _weekday = value;
    // From now on choosing a day or aligning to the schedule no longer overwrites the weekday.
    _weekdayPinned = true;
    notifyListeners();
    startSeriesPreload();
}

QString TurnoManualViewModel::collisionWarningText() const
{
    const QList<QDate> taken = collisionDates();
    if (taken.isEmpty())
        return {};
    QStringList labels;
    for (const QDate &date : taken)
        labels.append(pc::formatShortDate(date));
    return QStringLiteral("Estos días ya tienen un turno y se saltearán: ") + labels.join(QStringLiteral(", ")) +
           QStringLiteral(".");
}

std::optional<QString> TurnoManualViewModel::pillPreview() const
{
    if (!_selectedSlot)
        return std::nullopt;
    // No preview exists until a time is chosen, because the text is built around the slot's start.
    return recurrence_label::recurrencePillText(_cadence, _selectedSlot->start, _weekday);
}

QString TurnoManualViewModel::resumenFecha() const
{
    QString text = pc::formatLongDate(primeraFecha());
    if (_selectedSlot)
        text += QStringLiteral(" · ") + _selectedSlot->start;
    return text;
}

QString TurnoManualViewModel::resumenSerie() const
{
    switch (_cadence) {
    case 1:
        return QStringLiteral("12 turnos");
    case 2:
        return QStringLiteral("8 turnos");
    case 3:
        return QStringLiteral("6 turnos");
    default:
        // Covers cadence 0 and any value without a fixed text.
        return QStringLiteral("Una sola vez");
    }
}

QString TurnoManualViewModel::serieTitulo() const
{
    QString text = weekdayName(_weekday);
    if (_selectedSlot)
        text += QStringLiteral(" ") + _selectedSlot->start;
    text += QStringLiteral(" · ");
    if (_cadence == 2)
        text += QStringLiteral("cada 2 semanas");
    else if (_cadence == 3)
        text += QStringLiteral("cada mes");
    else
        text += QStringLiteral("cada semana");
    return text;
}

QString TurnoManualViewModel::serieResumen() const
{
    QString text = countText(serieFechas().size());
    if (!_selectedSlot)
        return text + QStringLiteral(" · elige la hora");
    const QList<QDate> taken = collisionDates();
    // Zero, one and several collisions read differently: one is named by its date, more are given
    // as a number.
    if (taken.isEmpty())
        return text + QStringLiteral(" · todas libres en tu agenda");
    if (taken.size() == 1)
        return text + QStringLiteral(" · la del ") + dayMonth(taken.first()) + QStringLiteral(" ya tiene un turno");
    return text + QStringLiteral(" · ") + QString::number(taken.size()) +
           QStringLiteral(" ya tienen un turno y se saltean");
}

int TurnoManualViewModel::serieReservadas() const
{
    // Collisions are drawn from the same dates as the series, each at most once, so this cannot go
    // below zero. A series of 12 with 2 taken gives 10.
    return int(serieFechas().size() - collisionDates().size());
}

QString TurnoManualViewModel::serieVenceLabel() const
{
    const QList<QDate> dates = serieFechas();
    if (dates.isEmpty())
        return {};
    return pc::formatShortDate(dates.last()) + QStringLiteral(" · ") + countText(dates.size());
}

// ---- Series mode (fixed sessions) ---------------------------------------------------------------

core::Task<> TurnoManualViewModel::initSerie(std::optional<int> cadence, std::optional<int> duration,
                                             std::optional<QString> hora, std::optional<int> modality,
                                             std::optional<int> weekday)
{
    const core::AliveToken::Guard alive = aliveGuard();
    // A length of zero or less is ignored, leaving the staff's own slot length in force.
    if (duration && *duration > 0)
        _durationOverride = *duration;
    // Series mode always repeats: a missing cadence or 0 becomes 1.
    _cadence = cadence && *cadence != 0 ? *cadence : 1;
    if (modality)
        _modality = *modality;
    _step = 2;
    // init() resets the day and weekday, so the requested weekday and time are applied only after
    // it has finished and the schedule is known.
    co_await init();
    if (!alive)
        co_return;
    const int day = weekday.value_or(_selectedDate.dayOfWeek());
    co_await elegirDiaSerie(day, hora);
}

core::Task<> TurnoManualViewModel::elegirDiaSerie(int weekday, std::optional<QString> hora)
{
    _weekday = weekday;
    _weekdayPinned = true;
    const QDate start = pc::firstOnOrAfterWeekday(today(), weekday);
    std::optional<QString> time = hora;
    // Read before moverInicio() clears the slot, so changing the weekday keeps the chosen time
    // when the new day offers it too.
    if (!time && _selectedSlot)
        time = _selectedSlot->start;
    co_await moverInicio(start, time);
}

core::Task<> TurnoManualViewModel::elegirInicioSerie(QDate date)
{
    std::optional<QString> time;
    if (_selectedSlot)
        time = _selectedSlot->start;
    co_await moverInicio(date, time);
}

core::Task<> TurnoManualViewModel::moverInicio(QDate date, std::optional<QString> time)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QDate previousMonth = _month;
    _selectedDate = date;
    _month = firstOfMonth(date);
    _selectedSlot.reset();
    _errorText.reset();
    notifyListeners();
    // Rows and free starts are read by month, so moving within the same month reuses what is
    // there.
    if (_month != previousMonth) {
        // Scoped to this block, so the busy key is released before the slot is looked up and
        // listeners are notified.
        BusyScope busy(*this, QString::fromLatin1(kBusyHorarios), aliveGuard());
        co_await loadMonthHorarios();
        if (!alive)
            co_return;
    }
    // The lookup must follow the load, since the slots come from the new day's free starts. If
    // that day has no slot at this time, the selection stays empty and a time has to be chosen
    // again.
    if (time)
        _selectedSlot = lastSlotStarting(*time);
    notifyListeners();
    startSeriesPreload();
}

std::optional<HorarioSlot> TurnoManualViewModel::lastSlotStarting(const QString &start) const
{
    std::optional<HorarioSlot> found;
    for (const HorarioSlot &slot : slotsOfDay()) {
        if (slot.start == start)
            found = slot;
    }
    return found;
}

void TurnoManualViewModel::elegirHoraSerie(const QString &start)
{
    // A start that is no longer among the day's slots changes nothing, so the previous selection
    // stands.
    for (const HorarioSlot &slot : slotsOfDay()) {
        if (slot.start == start) {
            selectSlot(slot);
            return;
        }
    }
}

void TurnoManualViewModel::selectDuration(int minutes)
{
    _durationOverride = minutes;
    // The held slot was built for the old length, so only its start is carried over and matched
    // against slots rebuilt with the new one. If none begins there, no slot remains selected.
    const std::optional<QString> start =
        _selectedSlot ? std::optional<QString>(_selectedSlot->start) : std::nullopt;
    _selectedSlot.reset();
    if (start)
        _selectedSlot = lastSlotStarting(*start);
    notifyListeners();
    startSeriesPreload();
}

QList<QDate> TurnoManualViewModel::fechasInicioSerie() const
{
    QList<QDate> dates;
    const QDate first = pc::firstOnOrAfterWeekday(today(), _weekday);
    for (int i = 0; i < 8; ++i)
        dates.append(first.addDays(7 * i));
    // The selected date may lie outside the eight weekly dates, on another weekday or further
    // ahead. It is then put in front, so the list always contains the current choice.
    if (!dates.contains(_selectedDate))
        dates.prepend(_selectedDate);
    return dates;
}

QList<int> TurnoManualViewModel::duracionesSerie() const
{
    QList<int> values{30, 45, 50, 60, 90};
    const int effective = durationMinutes();
    // A length outside the usual ones is added and sorted into place: 40 gives 30, 40, 45, 50, 60,
    // 90.
    if (!values.contains(effective))
        values.append(effective);
    std::sort(values.begin(), values.end());
    return values;
}

// ---- Booking ----------------------------------------------------------------------------------

core::Task<> TurnoManualViewModel::agendar()
{
    // A second press while a booking is on the wire stops here, so the same appointment is not
    // sent twice.
    if (agendando())
        co_return;
    // The slot is tested separately because validarPaso() accepts the patient step without one,
    // and crear() dereferences it.
    if (!validarPaso() || !_selectedSlot)
        co_return;
    _errorText.reset();
    const core::AliveToken::Guard alive = aliveGuard();
    {
        // The block ends before the last notification, so listeners then see the key released.
        BusyScope busy(*this, QString::fromLatin1(kBusyAgendar), aliveGuard());
        notifyListeners();
        co_await crear();
    }
    if (alive)
        notifyListeners();
}

core::Task<> TurnoManualViewModel::crear()
{
    const core::AliveToken::Guard alive = aliveGuard();
    BookingApiService::ManualReservation reservation;
    if (_pacienteId) {
        reservation.pacienteId = _pacienteId;
    } else {
        reservation.nombre = formValue(kNombre);
        reservation.apellido = formValue(kApellido);
        // Sent even when empty: the server then keeps the new patient without
        // a telephone rather than guessing one.
        reservation.telefono = formValue(kTelefono);
    }
    reservation.firstDate = primeraFecha();
    // Precondition: a slot is selected, as agendar() has checked before calling.
    reservation.startHHMM = _selectedSlot->start;
    reservation.durationMinutes = durationMinutes();
    reservation.modality = _modality;
    reservation.cadence = _cadence;
    // The weekday has meaning only for a series; a single appointment is placed by its date alone.
    if (_cadence != 0)
        reservation.weekday = _weekday;
    std::optional<StaffAgendaService::ManualBooking> booked;
    // A booking that got no answer may be in the agenda already: it is
    // looked for first, and only one the agenda does not hold is sent.
    bool encontrado = false;
    if (_sinRespuesta) {
        try {
            encontrado = co_await _buscarSinRespuesta();
        } catch (...) {
            // Still unknown, so nothing is sent and the record of the unanswered booking is kept;
            // the next attempt looks in the agenda again.
            if (alive)
                _errorText = errorSinRespuesta(_causaSinRespuesta);
            co_return;
        }
        if (!alive)
            co_return;
        // The agenda has given a definite answer, so the record is cleared: either the booking was
        // found and is not repeated, or it is absent and can be sent below.
        _sinRespuesta.reset();
    }
    // C++ does not allow co_await inside a catch handler, so the failure is stored here and the
    // agenda lookup runs after the try block.
    std::exception_ptr sinRespuesta;
    try {
        if (!encontrado)
            booked = co_await _agenda.createManualReservation(reservation);
    } catch (const core::HttpFailure &failure) {
        if (alive && ApiService::isUnknownOutcome(failure))
            sinRespuesta = std::current_exception();
        else if (alive)
            _errorText = ApiService::messageFrom(failure);
    } catch (...) {
        if (alive)
            _errorText = QStringLiteral("No se pudo agendar el turno.");
    }
    if (!alive)
        co_return;
    if (sinRespuesta) {
        // No answer: look at once, and show what the agenda holds.
        _sinRespuesta = TurnoSinRespuesta{reservation.firstDate, reservation.startHHMM, reservation.pacienteId,
                                          (reservation.nombre.value_or(QString()).trimmed() + QLatin1Char(' ')
                                           + reservation.apellido.value_or(QString()).trimmed())
                                              .trimmed()};
        _causaSinRespuesta = ApiService::unknownOutcomeCause(sinRespuesta);
        try {
            encontrado = co_await _buscarSinRespuesta();
        } catch (...) {
            // The agenda could not be read either: still not known.
        }
        if (!alive)
            co_return;
        // If the lookup fails or finds nothing, the record stays and the message explains the
        // uncertainty, so the next press looks before sending.
        if (encontrado)
            _sinRespuesta.reset();
        else
            _errorText = errorSinRespuesta(_causaSinRespuesta);
    }
    if (encontrado) {
        // Leaves with the same true result as a normal booking. No skipped dates are shown,
        // because the reply that lists them never came.
        _navigation.backFrom(this, QVariant(true));
        co_return;
    }
    // The request failed with a definite error whose text is already set, so the page stays open
    // with everything still filled in.
    if (!booked)
        co_return;
    if (!booked->skippedDates.isEmpty()) {
        QStringList labels;
        for (const QDate &date : booked->skippedDates)
            labels.append(pc::formatShortDate(date));
        core::DialogRequest request;
        request.title = QStringLiteral("Algunos turnos se saltearon");
        request.description = QStringLiteral("Se agendó la serie, pero estos días ya estaban ocupados y se saltearon: ") +
                              labels.join(QStringLiteral(", ")) + QStringLiteral(".");
        request.mainButtonTitle = QStringLiteral("Entendido");
        // The series is already booked at this point, so the dialog only informs and its answer is
        // not used. The page can close while it is open, hence the check after it.
        co_await askOnPage(_dialogs, request);
        if (!alive)
            co_return;
    }
    // Set before leaving, so the unsent-text guard registered in the constructor does not ask
    // about a new patient who has just been booked.
    _agendado = true;
    _navigation.backFrom(this, QVariant(true));
}

#include "moc_turno_manual_view_model.cpp"
