#include "ui/views/availability/bloqueos/bloqueos_view_model.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/session/api_service.h"
#include "services/shell/current_route_service.h"
#include "time/clinic_time.h"
#include "time/time_of_day.h"

BloqueosViewModel::BloqueosViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _agenda(core::locator().get<StaffAgendaService>()),
      _booking(core::locator().get<BookingApiService>())
{
    core::ServiceLocator &locator = core::locator();
    if (locator.isRegistered<core::DialogService>())
        _dialogs = &locator.get<core::DialogService>();
    _today = ClinicTime::now().date();
    _visibleMonth = _today;
    // A typed reason is asked about before any road away drops it.
    if (locator.isRegistered<CurrentRouteService>())
        locator.get<CurrentRouteService>().addUnsentTextGuard(this, [this] {
            return !_stored && !_reason.trimmed().isEmpty();
        });
}

core::Task<> BloqueosViewModel::initialise()
{
    // Under the page's load: a failure stays until a load works, shown with
    // "Reintentar", and runs again when the connection returns.
    const QString key = comingKey();
    core::Task<> work = loadComing();
    co_await runBusy(key, std::move(work));
}

core::Task<> BloqueosViewModel::retry()
{
    co_await initialise();
}

core::Task<> BloqueosViewModel::loadComing()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QDateTime from = ClinicTime::instantFromWall(core::CivilDateTime(_today, 0, 0)).toQDateTimeUtc();
    const QDateTime to = from.addSecs(qint64(kComingDays) * 86'400);
    QList<models::StaffAppointmentRow> rows = co_await _booking.getAgendaRows(from, to);
    if (!alive)
        co_return;
    _coming = std::move(rows);
}

void BloqueosViewModel::selectDay(QDate date)
{
    if (!_rangeStart || _rangeEnd) {
        _rangeStart = date;
        _rangeEnd.reset();
    } else if (date < *_rangeStart) {
        _rangeEnd = _rangeStart;
        _rangeStart = date;
    } else {
        _rangeEnd = date;
    }
    notifyListeners();
}

void BloqueosViewModel::previousMonth()
{
    _visibleMonth = QDate(_visibleMonth.year(), _visibleMonth.month(), 1).addMonths(-1);
    notifyListeners();
}

void BloqueosViewModel::nextMonth()
{
    _visibleMonth = QDate(_visibleMonth.year(), _visibleMonth.month(), 1).addMonths(1);
    notifyListeners();
}

void BloqueosViewModel::setScope(bool fullDay)
{
    _fullDay = fullDay;
    notifyListeners();
}

void BloqueosViewModel::setFromMinutes(int minutes)
{
    _fromMinutes = minutes;
    notifyListeners();
}

void BloqueosViewModel::setToMinutes(int minutes)
{
    _toMinutes = minutes;
    notifyListeners();
}

std::optional<professional_calendar::CalendarDateRange> BloqueosViewModel::range() const
{
    if (!_rangeStart)
        return std::nullopt;
    return professional_calendar::CalendarDateRange{*_rangeStart, _rangeEnd.value_or(*_rangeStart)};
}

QString BloqueosViewModel::rangeLabel() const
{
    using professional_calendar::formatShortDate;
    const auto picked = range();
    if (!picked)
        return QStringLiteral("Elegí las fechas");
    if (professional_calendar::isSameDay(picked->start, picked->end))
        return formatShortDate(picked->start);
    return formatShortDate(picked->start) + QStringLiteral(" \u2013 ") + formatShortDate(picked->end);
}

int BloqueosViewModel::appointmentsInRangeCount() const
{
    const auto picked = range();
    if (!picked)
        return 0;
    int count = 0;
    for (const models::StaffAppointmentRow &row : _coming)
        count += picked->contains(row.date());
    return count;
}

std::optional<QString> BloqueosViewModel::timeError() const
{
    if (!_fullDay && _fromMinutes >= _toMinutes)
        return QStringLiteral("El horario de fin tiene que ser posterior al inicio.");
    return std::nullopt;
}

models::DateBlock BloqueosViewModel::block() const
{
    models::DateBlock block;
    if (const auto picked = range())
        block.range = *picked;
    block.reason = _reason.trimmed();
    block.fullDay = _fullDay;
    if (!_fullDay) {
        block.fromHHMM = time_of_day::formatHm(_fromMinutes);
        block.toHHMM = time_of_day::formatHm(_toMinutes);
    }
    return block;
}

core::Task<> BloqueosViewModel::save()
{
    if (!canSave() || timeError())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // One request at a time: a second press while saving would store the block twice.
    _saving = true;
    notifyListeners();
    const QString key = modelKey();
    clearErrorFor(key);
    setBusyFor(key, true);
    // The appointments the block covers were never read (their load failed
    // or is still running): the page that follows says so once it is stored.
    const bool unchecked = !pageContentKnown();
    const models::DateBlock wanted = block();
    bool stored = false;
    std::exception_ptr failure;
    try {
        // The same block saved before without an answer may be stored
        // already: it is looked for first, and sent only when it is not there.
        if (_sinRespuesta && StaffAgendaService::sameBlock(*_sinRespuesta, wanted)) {
            const std::optional<models::DateBlock> found = co_await _agenda.findBlock(wanted);
            stored = found.has_value();
        }
        if (alive && !stored) {
            co_await _agenda.addBlock(wanted);
            stored = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure && ApiService::isUnknownOutcome(failure)) {
        // No answer: it may be stored. Look at once, and keep what is there.
        _sinRespuesta = wanted;
        _causaSinRespuesta = ApiService::unknownOutcomeCause(failure);
        try {
            const std::optional<models::DateBlock> found = co_await _agenda.findBlock(wanted);
            stored = found.has_value();
        } catch (...) {
            // The blocks could not be read either: still not known.
        }
        if (!alive)
            co_return;
    }
    _saving = false;
    setBusyFor(key, false);
    if (stored) {
        _sinRespuesta.reset();
        // Said while the editor is still on screen: the snackbar stays over
        // the list it goes back to.
        if (unchecked)
            tellOnPage(savedUncheckedText());
        _stored = true;
        _navigation.backFrom(this);
        co_return;
    }
    notifyListeners();
    if (!_dialogs)
        co_return;
    // While the block that got no answer is not found, saying the save failed
    // would not be true: the dialog says that it is not known.
    const bool notKnown = _sinRespuesta && StaffAgendaService::sameBlock(*_sinRespuesta, wanted);
    core::DialogRequest request;
    request.title = notKnown ? QStringLiteral("Sin respuesta del servidor") : QStringLiteral("No se pudo completar");
    request.description = notKnown ? errorSinRespuesta(_causaSinRespuesta) : ApiService::messageFrom(failure);
    request.mainButtonTitle = QStringLiteral("Entendido");
    co_await askOnPage(*_dialogs, request);
}

QString BloqueosViewModel::savedUncheckedText()
{
    return QStringLiteral("Bloqueo guardado. No se pudieron revisar los turnos de esas fechas: los que haya siguen "
                          "agendados hasta que los canceles.");
}

void BloqueosViewModel::close()
{
    _navigation.backFrom(this);
}

#include "moc_bloqueos_view_model.cpp"
