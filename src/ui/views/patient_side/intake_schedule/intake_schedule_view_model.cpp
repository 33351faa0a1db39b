/*
 * Drives the appointment slot page: it loads a month of free days, picks a day, loads that day's
 * slots and sends the chosen one. Loading runs month first, then day, and a month change or a day
 * choice raises a shared load number so that older replies are dropped. Sending either creates a
 * request or moves an existing appointment, depending on what the booking flow service holds, and
 * then writes the result back into that service before changing page. Coroutines check after their
 * awaits that the view model is still alive before touching its members again.
 */
#include "ui/views/patient_side/intake_schedule/intake_schedule_view_model.h"

#include "core/bool_notifier.h"
#include "core/http_failure.h"
#include "core/instant.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "models/shared/respuesta_formulario_dto.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "text/initials.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"

namespace {

// Indexed from zero, so callers subtract 1 from QDate::month(): May is 5 and reads index 4. The
// list is built on the first call and returned by reference.
const QStringList &monthNames()
{
    static const QStringList names = {
        QStringLiteral("Enero"),   QStringLiteral("Febrero"),    QStringLiteral("Marzo"),
        QStringLiteral("Abril"),   QStringLiteral("Mayo"),       QStringLiteral("Junio"),
        QStringLiteral("Julio"),   QStringLiteral("Agosto"),     QStringLiteral("Septiembre"),
        QStringLiteral("Octubre"), QStringLiteral("Noviembre"),  QStringLiteral("Diciembre")};
    return names;
}

// Monday comes first to match QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday;
// callers subtract 1.
const QStringList &weekdayNames()
{
    static const QStringList names = {QStringLiteral("Lunes"),  QStringLiteral("Martes"), QStringLiteral("Miércoles"),
                                      QStringLiteral("Jueves"), QStringLiteral("Viernes"), QStringLiteral("Sábado"),
                                      QStringLiteral("Domingo")};
    return names;
}

// Same order as weekdayNames(), so the same index picks the short form of the same day.
const QStringList &weekdayShortNames()
{
    static const QStringList names = {QStringLiteral("Lun"), QStringLiteral("Mar"), QStringLiteral("Mié"),
                                      QStringLiteral("Jue"), QStringLiteral("Vie"), QStringLiteral("Sáb"),
                                      QStringLiteral("Dom")};
    return names;
}

// Pads both parts to two digits, so 9 hours and 5 minutes give "09:05".
QString hhmm(const core::CivilDateTime &value)
{
    return QStringLiteral("%1:%2").arg(value.hour(), 2, 10, QLatin1Char('0')).arg(value.minute(), 2, 10, QLatin1Char('0'));
}

// The sent page and the patient home answer only when they close; nobody waits.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

// Gives nullopt when the value is not an object, the key is absent, or the entry is not a string
// (a number or a null, for instance), so callers can choose their own fallback.
std::optional<QString> textAt(const core::Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

IntakeScheduleViewModel::IntakeScheduleViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _booking(core::locator().get<BookingApiService>()),
      _flow(core::locator().get<BookingFlowService>()),
      _navigation(core::locator().get<core::NavigationService>())
{
    // Gives the getters a valid month and day before load() runs. _loadAll() sets these again,
    // because the therapist's time zone may only be known by then.
    const core::CivilDateTime now = ClinicTime::now();
    _month = QDate(now.year(), now.month(), 1);
    _today = now.day();
    _selectedDay = _today;
    _zoneConnection = connect(&ClinicTime::preferDeviceLocal(), &core::BoolNotifier::valueChanged, this,
                              [this] { _onZonePreference(); });
}

// The notifier is shared and can outlive this object, so the connection is cut here too.
// Disconnecting again after dispose() has already done it does no harm.
IntakeScheduleViewModel::~IntakeScheduleViewModel()
{
    disconnect(_zoneConnection);
}

void IntakeScheduleViewModel::dispose()
{
    disconnect(_zoneConnection);
    core::BaseViewModel::dispose();
}

// The time texts are formatted each time a getter is called, so telling the listeners is enough
// for them to read the times on the new clock.
void IntakeScheduleViewModel::_onZonePreference()
{
    notifyListeners();
}

// ---- Derived values ----------------------------------------------------------------------

bool IntakeScheduleViewModel::isCurrentMonth() const
{
    const core::CivilDateTime now = ClinicTime::now();
    return _month.year() == now.year() && _month.month() == now.month();
}

// _month is kept on day 1, so it can be compared with the first of the current month. While May is
// the current month, June allows going back and May itself does not.
bool IntakeScheduleViewModel::canShowPreviousMonth() const
{
    const core::CivilDateTime now = ClinicTime::now();
    return _month > QDate(now.year(), now.month(), 1);
}

QString IntakeScheduleViewModel::monthTitle() const
{
    return monthNames().at(_month.month() - 1) + QLatin1Char(' ') + QString::number(_month.year());
}

// _selectedDay must exist in _month. An invalid date would have dayOfWeek() 0, and the titles
// below would then index their name lists with -1.
QDate IntakeScheduleViewModel::selectedDate() const
{
    return QDate(_month.year(), _month.month(), _selectedDay);
}

QString IntakeScheduleViewModel::selectedDayTitle() const
{
    const QDate date = selectedDate();
    return weekdayNames().at(date.dayOfWeek() - 1) + QLatin1Char(' ') + QString::number(date.day());
}

// For Wednesday the 14th this gives "Horarios · mié 14".
QString IntakeScheduleViewModel::slotsTitle() const
{
    const QDate date = selectedDate();
    return QStringLiteral("Horarios · ") + weekdayShortNames().at(date.dayOfWeek() - 1).toLower() + QLatin1Char(' ')
           + QString::number(date.day());
}

bool IntakeScheduleViewModel::isRescheduling() const
{
    return _flow.rescheduleTarget.has_value();
}

// True only for the intake's first appointment; both a reschedule and one more appointment hide
// the intake steps.
bool IntakeScheduleViewModel::showIntakeProgress() const
{
    return !_flow.rescheduleTarget && !_flow.bookingAnother;
}

QString IntakeScheduleViewModel::ctaLabel() const
{
    return isRescheduling() ? QStringLiteral("Reprogramar turno") : QStringLiteral("Pedir turno");
}

QString IntakeScheduleViewModel::shownTime(const QDateTime &instant)
{
    return hhmm(ClinicTime::show(instant));
}

std::optional<QString> IntakeScheduleViewModel::requestSummary() const
{
    if (!_selectedSlot)
        return std::nullopt;
    // Date and time from one instant, so they agree across midnight.
    const core::CivilDateTime shown = ClinicTime::show(_selectedSlot->fromDate());
    return date_labels::shortDate(shown.date()) + QStringLiteral(" · ") + hhmm(shown);
}

// Empty until a slot is chosen, like requestSummary(), but always on the therapist's clock
// whatever the display preference is.
std::optional<QString> IntakeScheduleViewModel::requestSummaryTherapist() const
{
    if (!_selectedSlot)
        return std::nullopt;
    return therapistTimeOf(*_selectedSlot);
}

std::optional<QString> IntakeScheduleViewModel::requestSummaryLocal() const
{
    if (!_selectedSlot)
        return std::nullopt;
    return localTimeOf(*_selectedSlot);
}

// Start and end are converted separately, while the date shown is the start's alone. A slot from
// 09:00 to 09:50 reads "09:00 a 09:50" after the date, followed by the offset label.
QString IntakeScheduleViewModel::therapistTimeOf(const models::TimeSlotDto &slot)
{
    const core::CivilDateTime start = ClinicTime::wall(slot.fromDate());
    const core::CivilDateTime end = ClinicTime::wall(slot.toDate());
    return date_labels::shortDate(start.date()) + QStringLiteral(" · ") + hhmm(start) + QStringLiteral(" a ") + hhmm(end)
           + QStringLiteral(" (Hora del terapeuta · ") + ClinicTime::businessOffsetLabel() + QLatin1Char(')');
}

// Uses the device's zone for both ends, so the date can differ from the one in therapistTimeOf()
// for the same slot when the zones fall on different sides of midnight.
QString IntakeScheduleViewModel::localTimeOf(const models::TimeSlotDto &slot)
{
    const core::CivilDateTime start = ClinicTime::deviceLocal(slot.fromDate());
    const core::CivilDateTime end = ClinicTime::deviceLocal(slot.toDate());
    return date_labels::shortDate(start.date()) + QStringLiteral(" · ") + hhmm(start) + QStringLiteral(" a ") + hhmm(end)
           + QStringLiteral(" (Tu hora local · ") + ClinicTime::deviceOffsetLabel() + QLatin1Char(')');
}

// The difference between two zones can change during the year with daylight saving, so a chosen
// slot is compared at its own instant and not at the present one.
bool IntakeScheduleViewModel::deviceZoneDiffers() const
{
    if (!_selectedSlot)
        return ClinicTime::deviceZoneDiffers();
    return ClinicTime::deviceZoneDiffers(core::Instant::fromQDateTime(_selectedSlot->fromDate()));
}

// ---- Loading ---------------------------------------------------------------------------------

core::Task<> IntakeScheduleViewModel::load()
{
    // Runs under the same busy key as later month and day loads, which is also the key the page
    // reports as its load.
    core::Task<> work = _loadAll();
    co_await runBusy(slotsKey(), std::move(work));
}

core::Task<> IntakeScheduleViewModel::_loadAll()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // The portal is asked only when the flow has no therapist yet but does have an intake target
    // to find one from. If there is still no therapist afterwards, the load goes on with the
    // fallback name below.
    if (!_flow.professional && _flow.hasIntakeTarget()) {
        co_await _flow.loadPatientPortal(&_booking);
        if (!alive)
            co_return;
    }
    // The zone has to be set before now() is read: near midnight the therapist's day, and even the
    // month, can differ from the one the constructor worked out.
    if (_flow.professional && _flow.professional->timeZoneId())
        ClinicTime::setTimeZoneId(*_flow.professional->timeZoneId());
    const core::CivilDateTime now = ClinicTime::now();
    _month = QDate(now.year(), now.month(), 1);
    _today = now.day();
    _selectedDay = _today;

    QString name;
    if (_flow.professional) {
        const auto &display = _flow.professional->displayName();
        // The display name wins when it is present and not empty, then the plain name, and
        // "Terapeuta" if that is empty too or there is no therapist.
        name = display && !display->isEmpty() ? *display : _flow.professional->name();
    }
    if (name.isEmpty())
        name = QStringLiteral("Terapeuta");
    _therapistName = name;
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    // Takes everything before the first blank, so "Ana López" gives "Ana"; a name with no blank is
    // used whole.
    _therapistFirstName = blank < 0 ? name : name.left(blank);
    _therapistInitials = ui::initialsOf(name);
    _modality = _flow.modality;
    // Listeners get the therapist's name and modality now, before waiting for the free days.
    notifyListeners();

    const quint64 generation = ++_generation;
    co_await _loadSlots(generation);
}

// Wraps the background loads that selectDay() and _changeMonth() start, so they report busy under
// the same key as load().
core::Task<> IntakeScheduleViewModel::_runSlots(core::Task<> work)
{
    const QString key = slotsKey();
    co_await runBusy(key, std::move(work));
}

// Loads the free days of _month, moves the selection to a suitable one and goes on to its slots.
// With an empty slug nothing is requested, and the selection is worked out from the free days
// already held.
core::Task<> IntakeScheduleViewModel::_loadSlots(quint64 generation)
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_flow.slug.isEmpty()) {
        const QString slug = _flow.slug;
        const int year = _month.year();
        const int month = _month.month();
        const QList<models::DayAvailabilityDto> days = co_await _booking.getPublicMonthAvailability(year, month, slug);
        // alive is tested first because _generation belongs to this object and must not be read
        // once it is gone. A different number means that another day, month or load was started
        // during the wait.
        if (!alive || generation != _generation)
            co_return;
        QSet<int> free;
        // Only day numbers are stored, so days of other months must be left out: an entry for 30
        // April in the answer for May would otherwise mark 30 May as free.
        for (const models::DayAvailabilityDto &day : days)
            if (day.freeSlotCount() > 0 && day.date().year() == year && day.date().month() == month)
                free.insert(day.date().day());
        _freeDays = free;
    }
    // In the current month the search starts from today, in others from day 1. With today 12 and
    // free days 3, 15 and 20, atOrAfter ends as 15 and first as 3, so 15 is selected. With only 3
    // and 8 free, it falls back to 3. With none free, the selection stays as it was.
    const int bound = isCurrentMonth() ? _today : 1;
    std::optional<int> atOrAfter;
    std::optional<int> first;
    // A QSet has no order, so both minimums are tracked in one pass instead of stopping at the
    // first match.
    for (const int day : std::as_const(_freeDays)) {
        if (!first || day < *first)
            first = day;
        if (day >= bound && (!atOrAfter || day < *atOrAfter))
            atOrAfter = day;
    }
    if (atOrAfter)
        _selectedDay = *atOrAfter;
    else if (first)
        _selectedDay = *first;
    notifyListeners();
    const int day = _selectedDay;
    co_await _fetchDay(day, generation);
}

// Replaces _slots with the day's slots whose status is 0. The date is built before the wait, from
// the month shown when the load began, and a reply whose number is no longer current changes
// nothing.
core::Task<> IntakeScheduleViewModel::_fetchDay(int day, quint64 generation)
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (_flow.slug.isEmpty())
        co_return;
    const QString slug = _flow.slug;
    const QDate date(_month.year(), _month.month(), day);
    const QList<models::TimeSlotDto> offered = co_await _booking.getPublicTimeSlots(date, slug);
    if (!alive || generation != _generation)
        co_return;
    QList<models::TimeSlotDto> free;
    for (const models::TimeSlotDto &slot : offered)
        if (slot.status() == 0)
            free.append(slot);
    _slots = free;
    notifyListeners();
}

// Clears the chosen slot and the old list before notifying, so listeners never see the new day
// with the previous day's slots. The load number rises even when no fetch follows, which also
// drops a reply still on its way.
void IntakeScheduleViewModel::selectDay(int day)
{
    _selectedDay = day;
    _selectedSlot.reset();
    _slots.clear();
    const quint64 generation = ++_generation;
    notifyListeners();
    if (!_flow.professional)
        return;
    core::spawn(_runSlots(_fetchDay(day, generation)), "IntakeScheduleViewModel.selectDay");
}

void IntakeScheduleViewModel::selectSlot(const models::TimeSlotDto &slot)
{
    _selectedSlot = slot;
    notifyListeners();
}

void IntakeScheduleViewModel::showPreviousMonth()
{
    if (canShowPreviousMonth())
        _changeMonth(-1);
}

void IntakeScheduleViewModel::showNextMonth()
{
    _changeMonth(1);
}

// Steps from day 1 because addMonths() shortens dates that do not exist: 31 January plus one month
// would land on the last day of February. The year rolls over by itself, so December plus one
// gives January of the next year.
void IntakeScheduleViewModel::_changeMonth(int step)
{
    _month = QDate(_month.year(), _month.month(), 1).addMonths(step);
    _selectedDay = isCurrentMonth() ? _today : 1;
    _selectedSlot.reset();
    _slots.clear();
    // The old free days must go before the new ones arrive, since they are bare day numbers and
    // would be read as days of the new month.
    _freeDays = {};
    const quint64 generation = ++_generation;
    notifyListeners();
    core::spawn(_runSlots(_loadSlots(generation)), "IntakeScheduleViewModel.changeMonth");
}

// ---- Sending -------------------------------------------------------------------------------

core::Task<> IntakeScheduleViewModel::requestAppointment()
{
    // There is no wait between this busy test and setting the key below, so a second call made
    // while the first is sending returns here.
    if (!_selectedSlot || !_flow.professional || _flow.slug.isEmpty() || busy(submitKey()))
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    _submitError.reset();
    setBusyFor(submitKey(), true);
    // Fixed once as UTC, because the same instant is sent, compared with the unanswered request
    // and searched for among the appointments. The patient may choose another slot during the
    // waits.
    const QDateTime start = _selectedSlot->fromDate().toUTC();
    std::optional<QString> failure;
    const bool creating = !_flow.rescheduleTarget;
    const bool bookingAnother = _flow.bookingAnother;
    std::optional<models::ReservationDto> found;
    bool sent = false;
    // A request for this time that got no answer may have reached the
    // therapist: it is looked for first, and sent only when not there.
    bool mayBeThere = creating && _sinRespuesta == start;
    if (mayBeThere) {
        // Three outcomes follow. If it is found, it is accepted without sending; if the portal was
        // read and lacks it, it is sent now; if the portal could not be read, nothing is sent and
        // the uncertain text is shown again.
        found = co_await _buscarSolicitud(start);
        if (!alive)
            co_return;
        // Read, and not among them: it was not made, and it goes now.
        // Unread, it may still be there, and nothing goes.
        mayBeThere = !found && _flow.portalLoadFailure();
        if (!mayBeThere)
            _sinRespuesta.reset();
    }
    if (!found && !mayBeThere) {
        // Appointments at this time held before sending (one cancelled and
        // asked for again) are not what a request that got no answer made.
        QSet<QString> before;
        // Only ids at exactly this start are kept. _buscarSolicitud() skips them, so an older
        // appointment at the same time is not taken for the new request.
        for (const models::ReservationDto &reservation : std::as_const(_flow.reservations))
            if (reservation.startDate() == start)
                before.insert(reservation.id());
        // co_await is not allowed inside a catch block, so the exception is kept here and the
        // search for the request runs after the handlers.
        std::exception_ptr sinRespuesta;
        try {
            co_await _send(start);
            sent = true;
        } catch (const core::HttpFailure &error) {
            // A request that got no answer may have reached the therapist.
            if (creating && ApiService::isUnknownOutcome(error))
                sinRespuesta = std::current_exception();
            else
                failure = ApiService::messageFrom(error);
        } catch (...) {
            // Anything else ends the attempt without a text.
        }
        if (!alive)
            co_return;
        if (sinRespuesta) {
            // No answer: look at once among the patient's appointments.
            _sinRespuesta = start;
            _causaSinRespuesta = ApiService::unknownOutcomeCause(sinRespuesta);
            // Must be stored before the search below, which reads it. It stays for a later attempt
            // at the same time, when the search runs before sending.
            _heldBeforeSinRespuesta = before;
            found = co_await _buscarSolicitud(start);
            if (!alive)
                co_return;
        }
    }
    if (found) {
        _sinRespuesta.reset();
        // The answers reached the therapist: nothing typed is left to keep.
        if (!bookingAnother)
            _flow.forgetIntakeDraft();
        const models::ReservationDto accepted = *found;
        co_await _accepted(accepted, bookingAnother);
        if (!alive)
            co_return;
    } else if (sent) {
        // _createRequest() may already have set the unconfirmed text for an unreadable answer.
        // This branch leaves that text in place, as the request itself was taken.
        _sinRespuesta.reset();
    } else if (_sinRespuesta == start) {
        // While the request that got no answer is not found, saying it failed
        // would not be true: the page says that it is not known.
        _submitError = errorSinRespuesta(_causaSinRespuesta);
    }
    if (failure)
        _submitError = failure;
    // Reached after success, failure and an unknown outcome alike, so the button is freed in each
    // case while the view model lives.
    setBusyFor(submitKey(), false);
}

// An empty result means either not found or not readable; the caller tells them apart with
// portalLoadFailure(). If several appointments match, the last one listed is returned.
core::Task<std::optional<models::ReservationDto>> IntakeScheduleViewModel::_buscarSolicitud(QDateTime startUtc)
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _flow.loadPatientPortal(&_booking);
    if (!alive || _flow.portalLoadFailure())
        co_return std::nullopt;
    const std::optional<QString> professionalId =
        _flow.professional ? std::optional<QString>(_flow.professional->id()) : std::nullopt;
    std::optional<models::ReservationDto> found;
    for (const models::ReservationDto &reservation : std::as_const(_flow.reservations)) {
        if (reservation.startDate() != startUtc || _heldBeforeSinRespuesta.contains(reservation.id()))
            continue;
        // An appointment that names no therapist is still accepted; only one that names a
        // different therapist is passed over.
        if (professionalId && reservation.professionalId() && *reservation.professionalId() != *professionalId)
            continue;
        found = reservation;
    }
    co_return found;
}

core::Task<> IntakeScheduleViewModel::_send(QDateTime startUtc)
{
    if (_flow.rescheduleTarget)
        co_await _reschedule(startUtc);
    else
        co_await _createRequest(startUtc);
}

// Sends the request, then turns the answer into a local appointment. The therapist is read without
// a test, so it must be present, as requestAppointment() checks first. HTTP failures are left to
// the caller, which decides whether the outcome is known.
core::Task<> IntakeScheduleViewModel::_createRequest(QDateTime startUtc)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const bool bookingAnother = _flow.bookingAnother;
    // Copied before the wait, so the fields used afterwards do not depend on what the flow holds
    // by then.
    const models::ProfessionalDto professional = *_flow.professional;
    // "Online" in any letter case gives 1; any other text, such as "Presencial", gives 0.
    const int modality = _flow.modality.toLower().contains(QStringLiteral("online")) ? 1 : 0;

    BookingApiService::PublicRequest request;
    request.slug = _flow.slug;
    request.nombre = _flow.patientName.isEmpty() ? QStringLiteral("Paciente") : _flow.patientName;
    if (!_flow.patientSurname.isEmpty())
        request.apellido = _flow.patientSurname;
    request.telefono = _flow.patientPhone;
    request.email = _flow.patientEmail;
    request.modality = modality;
    request.startUtc = startUtc;
    // Another session of a patient whose intake is done answers no form: the
    // request names none, so the completed intake is not replaced by nothing.
    if (_flow.form && !bookingAnother)
        request.formularioId = _flow.form->id();
    if (!bookingAnother)
        request.respuestas = _flow.answersList();

    const core::Json answer = co_await _booking.createPublicRequest(request);
    if (!alive)
        co_return;
    // The answers reached the therapist: nothing typed is left to keep.
    if (!bookingAnother)
        _flow.forgetIntakeDraft();

    // The server took the request; an answer that cannot be read must not look
    // like a failure the patient should simply retry.
    std::optional<models::ReservationDto> created;
    // A failure here must not reach requestAppointment(), because the server has already taken the
    // request. It leaves created empty, which leads to the unconfirmed text and a fresh portal
    // load.
    try {
        models::ReservationDto::Fields fields;
        fields.id = textAt(answer, "reservationId").value_or(QString());
        fields.practiceId = professional.practiceId();
        fields.startDate = ClinicTime::parseUtc(textAt(answer, "startUtc").value_or(QString())).toQDateTimeUtc();
        fields.endDate = ClinicTime::parseUtc(textAt(answer, "endUtc").value_or(QString())).toQDateTimeUtc();
        const auto status = answer.is_object() ? answer.find("status") : answer.end();
        // A status that is missing or not a number becomes 0.
        fields.status = models::ReservationStatus(
            status != answer.end() && status->is_number() ? status->get<int>() : 0);
        fields.ownerName = _flow.patientName;
        fields.professionalId = professional.id();
        fields.modality = models::Modality(modality);
        created = models::ReservationDto(fields);
    } catch (...) {
    }
    if (!created) {
        _submitError = unconfirmedText();
        notifyListeners();
        co_await _flow.loadPatientPortal(&_booking);
        co_return;
    }

    const models::ReservationDto accepted = *created;
    co_await _accepted(accepted, bookingAnother);
}

// Takes bookingAnother as a value read before sending, because the flow's own flag is cleared
// here. The flow is updated before the sent page opens, so pages opened from then on can read the
// new appointment there.
core::Task<> IntakeScheduleViewModel::_accepted(models::ReservationDto created, bool bookingAnother)
{
    const core::AliveToken::Guard alive = aliveGuard();
    _flow.currentReservation = created;
    _flow.upsertPatientReservation(created);
    if (!bookingAnother) {
        _flow.hasCompletedIntake = true;
        // An intake already recorded is kept; otherwise a local one is built from the flow's form
        // and answers, with the appointment's id standing as its own id too.
        if (!_flow.completedIntake) {
            models::RespuestaFormularioDto::Fields intake;
            intake.id = created.id();
            intake.reservationId = created.id();
            intake.formularioId = _flow.form ? _flow.form->id() : QString();
            intake.formularioNombre = _flow.form ? _flow.form->nombre() : QString();
            intake.creationTime = ClinicTime::nowUtc().toQDateTimeUtc();
            if (_flow.form)
                intake.preguntas = _flow.form->preguntas();
            intake.respuestas = _flow.answersList();
            _flow.completedIntake = models::RespuestaFormularioDto(intake);
        }
    }
    _flow.bookingAnother = false;
    notifyListeners();

    // "submit" stays busy while the sent page is open.
    NavigatorStateExtension navigator(_navigation);
    core::Task<QVariant> sent = navigator.navigateToIntakeSentView();
    co_await std::move(sent);
    if (!alive)
        co_return;
    // Back from the sent page: the request is sent, so the way back never
    // leads to this page with its slot still chosen, ready to ask again.
    if (_navigation.currentRoute() == QLatin1String(Routes::intakeScheduleView))
        _leaveAfterSending();
}

void IntakeScheduleViewModel::_leaveAfterSending()
{
    _selectedSlot.reset();
    // A patient goes to the home, which shows the new request; anyone else
    // (a therapist trying the intake) to the page the intake started from.
    if (core::locator().isRegistered<AuthService>() && core::locator().get<AuthService>().isPatientSession()) {
        _navigation.clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        return;
    }
    core::NavigationService *navigation = &_navigation;
    // Pops past the schedule, form and welcome pages to the first other route. The size test also
    // stops it when a single page is left, in case the stack began with one of these.
    _navigation.popUntil([navigation](const QString &route) {
        return (route != QLatin1String(Routes::intakeScheduleView) && route != QLatin1String(Routes::intakeFormView)
                && route != QLatin1String(Routes::intakeWelcomeView))
            || navigation->pageStack().size() <= 1;
    });
}

core::Task<> IntakeScheduleViewModel::_reschedule(QDateTime startUtc)
{
    if (!_flow.rescheduleTarget)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // Copied, because the flow's target is reset further down while its fields are still needed to
    // complete the moved appointment.
    const models::ReservationDto target = *_flow.rescheduleTarget;
    const QString id = target.id();
    const models::ReservationDto moved = co_await _booking.reschedulePatientReservation(startUtc, id);
    if (!alive)
        co_return;
    // The appointment keeps the practice, therapist and modality it had before the move. The
    // answer's practice and therapist are used only where the target has none.
    const models::ReservationDto kept =
        moved.withPracticeId(target.practiceId().isEmpty() ? moved.practiceId() : target.practiceId())
            .withProfessionalId(target.professionalId() ? target.professionalId() : moved.professionalId())
            .withModality(target.modality());
    _flow.upsertPatientReservation(kept);
    // Ends the reschedule mode, so isRescheduling() is false from here on and a later request
    // would create a new appointment.
    _flow.rescheduleTarget.reset();
    NavigatorStateExtension navigator(_navigation);
    // Started without waiting, since the home answers only when it closes and "submit" would
    // otherwise stay busy until then.
    core::spawn(untilThePageCloses(navigator.replaceWithClientHomeView()), "IntakeScheduleViewModel.reschedule");
}

// ---- Navigation ------------------------------------------------------------------------------

void IntakeScheduleViewModel::goBack()
{
    _navigation.backFrom(this);
}

void IntakeScheduleViewModel::changeModality()
{
    goBack();
}

// Does nothing outside the first intake. Otherwise it returns to the intake's welcome page, or
// stops at the last page left if that one is not in the stack.
void IntakeScheduleViewModel::changeTherapist()
{
    if (!showIntakeProgress())
        return;
    core::NavigationService *navigation = &_navigation;
    _navigation.popUntil([navigation](const QString &route) {
        return route == QLatin1String(Routes::intakeWelcomeView) || navigation->pageStack().size() <= 1;
    });
}

#include "moc_intake_schedule_view_model.cpp"
