/*
 * Keeps the patient list, its filters and each patient's next reservation, and turns them into the
 * labels the views show. Search text goes through a debounce into load() and applyPage(); the
 * agenda goes through loadAgenda() into applyAgenda(). Both end in rebuildVisible(), which derives
 * the counts and the filtered rows, and then notify listeners. The actions open other pages or the
 * invite sheet. Coroutines that use members after an await first check an alive guard, since the
 * view model may be gone by then.
 */
#include "ui/views/patients/patients/patients_viewmodel.h"

#include "config/app_config.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/instant.h"
#include "core/json.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "time/spanish_dates.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/widgets/patients/share_patient_invite_sheet.h"

#include <algorithm>

using models::PacienteListaDto;
using models::ReservationDto;

namespace {

// Codes outside 0 to 5 read as the profile's own approach.
QString enfoqueLabel(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Integrativo");
    case 1:
        return QStringLiteral("TCC");
    case 2:
        return QStringLiteral("Psicodinámico");
    case 3:
        return QStringLiteral("ACT");
    case 4:
        return QStringLiteral("Sistémico");
    case 5:
        return QStringLiteral("Humanista");
    default:
        return QStringLiteral("Usar el de mi perfil");
    }
}

// "HH:mm" of a reservation: its local start when the server sent one.
QString reservationTime(const ReservationDto &reservation)
{
    // A missing local start becomes an empty string, fails the length check and falls through to
    // the clock time of startDate. "14:30:00" gives "14:30".
    const QString local = reservation.localStart().value_or(QString());
    if (local.size() >= 5)
        return local.left(5);
    return date_labels::clockTime(reservation.startDate());
}

QString modalityText(const ReservationDto &reservation)
{
    // Only code 1 is online; every other value reads as in person.
    return int(reservation.modality()) == 1 ? QStringLiteral("online") : QStringLiteral("presencial");
}

// The default invite opener. The request is taken by value so it lives in the coroutine's frame
// for as long as the sheet is awaited.
core::Task<> openInviteSurface(PatientsViewModel::InviteRequest request)
{
    co_await showSharePatientInviteSheet(request.context, request.nombre, request.feedback, request.link,
                                         request.nombreCompleto, request.telefono, request.email);
}

} // namespace

// Takes the services from the locator and delegates to the constructor below, which accepts them
// directly.
PatientsViewModel::PatientsViewModel(QObject *parent)
    : PatientsViewModel(core::locator().get<PacientesApiService>(), core::locator().get<BookingApiService>(),
                        core::locator().get<core::Scheduler>(), core::locator().get<core::DialogService>(),
                        core::locator().get<core::NavigationService>(), parent)
{
}

PatientsViewModel::PatientsViewModel(PacientesApiService &pacientes, BookingApiService &booking,
                                     core::Scheduler &scheduler, core::DialogService &dialogs,
                                     core::NavigationService &navigation, QObject *parent)
    : core::BaseViewModel(parent),
      _pacientesApi(pacientes),
      _booking(booking),
      _scheduler(scheduler),
      _dialogs(dialogs),
      _navigation(navigation),
      _openInvite(&openInviteSurface)
{
}

PatientsViewModel::~PatientsViewModel() = default;

void PatientsViewModel::initialise()
{
    if (_initialised)
        return;
    // Set before the load starts and not reset on failure, so a later show does not retry;
    // refresh() does.
    _initialised = true;
    core::spawn(load(), "PatientsViewModel.load");
}

// Reads the list for the current search text. Each call takes a new number, and only the latest
// may change state: if load 1 for "an" answers after load 2 for "ana" has started, 1 no longer
// equals _loadSeq and its answer is dropped.
core::Task<> PatientsViewModel::load()
{
    const int seq = ++_loadSeq;
    const QString filter = _filterText.trimmed();
    const core::AliveToken::Guard alive = aliveGuard();
    setBusy(true);
    try {
        const std::optional<QString> sent = filter;
        auto page = co_await _pacientesApi.list(sent);
        // An overtaken load leaves without clearing the busy state, because the newer load is
        // responsible for it.
        if (!alive || seq != _loadSeq)
            co_return;
        applyPage(page);
    } catch (...) {
        // The same check on failure keeps an old request's error from covering a newer list.
        if (!alive || seq != _loadSeq)
            co_return;
        // _pacientes is left as it was, so a list received earlier survives a failed reload.
        setErrorFor(modelKey(), std::current_exception());
    }
    setBusy(false);
    notifyListeners();
}

QString PatientsViewModel::describeFailure(const QString &key, const std::exception_ptr &error) const
{
    // An answer past the size the program reads is not one it could not
    // make sense of: it is too long, and a narrower request helps.
    try {
        // Rethrowing is how the stored exception's type can be inspected; anything but an
        // oversized HTTP answer falls through to the base class text.
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &failure) {
        if (failure.response() && failure.response()->rawBody.size() > core::kMaxJsonBytes)
            return tooLargeText();
    } catch (...) {
    }
    return core::BaseViewModel::describeFailure(key, error);
}

void PatientsViewModel::applyPage(const models::PagedResultDto<PacienteListaDto> &page)
{
    _pacientes = page.items();
    _listReceived = true;
    // The total is never below the rows received: a reported 0 with 20 items counts as 20.
    _total = std::max(page.totalCount(), int(_pacientes.size()));
    _ultimaSesionDay.clear();
    // Converts each last session to its clinic date once per answer, so the labels need not repeat
    // it. Patients without a session get no entry.
    for (const PacienteListaDto &paciente : std::as_const(_pacientes))
        if (paciente.ultimaSesionEn())
            _ultimaSesionDay.insert(paciente.id(), ClinicTime::wall(*paciente.ultimaSesionEn()).date());
    // Has to run before listeners are told, as the visible rows and counts are derived from the
    // list just stored.
    rebuildVisible();
    clearErrorFor(modelKey());
    notifyListeners();
}

// Sets the search text, which load() sends to the server; setFiltro() below only narrows rows
// already loaded. The text is stored and announced at once, while the request waits.
void PatientsViewModel::setFilter(const QString &text)
{
    _filterText = text;
    // Each change drops the pending timer, so a burst of typing leads to one load. It reads
    // _filterText when it fires and so sends the last text.
    _debounce.cancel();
    _debounce = _scheduler.once(searchDebounceMs, [this] { core::spawn(load(), "PatientsViewModel.search"); });
    notifyListeners();
}

core::Task<> PatientsViewModel::refresh()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await load();
    if (!alive)
        co_return;
    // The flag is set only by a successful agenda read, so refreshing does not start one that was
    // never loaded. load() handles its own request errors, so the agenda is read again even if the
    // list failed.
    if (_agendaCargada)
        co_await loadAgenda();
}

// The clinic's current date, cached until the next clinic midnight or a change of time zone, so
// labelling many rows does not recompute it.
QDate PatientsViewModel::today() const
{
    const qint64 nowUs = ClinicTime::nowUtc().micros();
    const QString zone = ClinicTime::timeZoneId();
    // The start is included and the end is not, so the instant of midnight already belongs to the
    // new day.
    if (_today.isValid() && nowUs >= _todayFromUs && nowUs < _todayUntilUs && zone == _todayZone)
        return _today;
    _todayZone = zone;
    _today = ClinicTime::now().date();
    _todayFromUs = ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(_today)).micros();
    // The end comes from the next day's own midnight, not from adding 24 hours, so days of 23 or
    // 25 hours end correctly.
    _todayUntilUs = ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(_today.addDays(1))).micros();
    return _today;
}

// Replaces the next reservation, its day and the set for this week, all keyed by patient id.
void PatientsViewModel::applyAgenda(QList<ReservationDto> reservations)
{
    const QDate today = this->today();
    // Ascending start order lets the loop keep the first reservation it meets per patient as the
    // next one.
    std::stable_sort(reservations.begin(), reservations.end(),
                     [](const ReservationDto &a, const ReservationDto &b) { return a.startDate() < b.startDate(); });
    // The coming Monday, as an exclusive bound. Qt counts Monday as 1: Wednesday (3) adds 5 days,
    // Sunday (7) adds 1 and Monday adds 7.
    const QDate weekEnd = today.addDays(8 - today.dayOfWeek());
    const QDateTime now = ClinicTime::nowUtc().toQDateTimeUtc();
    QHash<QString, ReservationDto> proximas;
    QHash<QString, QDate> days;
    QSet<QString> estaSemana;
    for (const ReservationDto &reservation : std::as_const(reservations)) {
        const QString pacienteId = reservation.pacienteId().value_or(QString());
        // Skips reservations without a patient, those already over and later ones of a patient
        // already found. The end time is tested, so a session in progress still counts.
        if (pacienteId.isEmpty() || reservation.endDate() <= now || proximas.contains(pacienteId))
            continue;
        const QDate day = reservationDay(reservation);
        proximas.insert(pacienteId, reservation);
        days.insert(pacienteId, day);
        if (day < weekEnd)
            estaSemana.insert(pacienteId);
    }
    _proximas = std::move(proximas);
    _proximaDay = std::move(days);
    _conSesionEstaSemana = std::move(estaSemana);
    // From here on filtrosDisponibles() offers the filter for this week.
    _agendaCargada = true;
    rebuildVisible();
    notifyListeners();
}

QDate PatientsViewModel::reservationDay(const ReservationDto &reservation)
{
    // The local date sent with the reservation wins; otherwise the start is converted to the
    // clinic's calendar.
    if (reservation.localDate())
        return *reservation.localDate();
    return ClinicTime::wall(reservation.startDate()).date();
}

core::Task<> PatientsViewModel::loadAgenda()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // The clinic's midnight of today, so the range and the week follow the
    // clinic's calendar whatever the computer's zone.
    const QDate today = ClinicTime::now().date();
    // Starting at midnight rather than now also covers today's sessions already under way;
    // applyAgenda drops the finished ones.
    const core::Instant start = ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(today));
    const QDateTime from = start.toQDateTimeUtc();
    const QDateTime to = from.addSecs(qint64(agendaDays) * 86'400);
    try {
        QList<ReservationDto> reservations = co_await _booking.getAgenda(from, to);
        if (!alive)
            co_return;
        applyAgenda(std::move(reservations));
    } catch (...) {
        // A failed read changes nothing: the week's filter stays hidden until one succeeds.
        if (!alive)
            co_return;
    }
    // Reached after a failure as well, so listeners learn that the attempt has ended.
    notifyListeners();
}

void PatientsViewModel::setFiltro(PatientsFilter filtro)
{
    _filtro = filtro;
    rebuildVisible();
    notifyListeners();
}

QList<PatientsFilter> PatientsViewModel::filtrosDisponibles() const
{
    // Before an agenda is read, the set for this week is empty and its filter would match nobody.
    if (_agendaCargada)
        return {PatientsFilter::todos, PatientsFilter::estaSemana, PatientsFilter::sinCuenta};
    return {PatientsFilter::todos, PatientsFilter::sinCuenta};
}

namespace {

// The one test behind both the pill counts and the visible rows, so the two agree.
bool keeps(PatientsFilter filter, const PacienteListaDto &paciente, const QSet<QString> &estaSemana)
{
    switch (filter) {
    case PatientsFilter::todos:
        return true;
    case PatientsFilter::estaSemana:
        return estaSemana.contains(paciente.id());
    case PatientsFilter::sinCuenta:
        return !paciente.tieneCuenta();
    }
    return true;
}

} // namespace

// Counts every loaded patient whatever filter is active, so the pills do not change when one is
// chosen. With 3 patients, 2 of them without an account, and sinCuenta active, both that count and
// the visible rows are 2.
void PatientsViewModel::rebuildVisible()
{
    _countEstaSemana = 0;
    _countSinCuenta = 0;
    _visible.clear();
    for (const PacienteListaDto &paciente : std::as_const(_pacientes)) {
        _countEstaSemana += keeps(PatientsFilter::estaSemana, paciente, _conSesionEstaSemana);
        _countSinCuenta += keeps(PatientsFilter::sinCuenta, paciente, _conSesionEstaSemana);
        if (_filtro != PatientsFilter::todos && keeps(_filtro, paciente, _conSesionEstaSemana))
            _visible.append(paciente);
    }
    // No test is needed for this filter, so the list is assigned whole.
    if (_filtro == PatientsFilter::todos)
        _visible = _pacientes;
}

int PatientsViewModel::countFor(PatientsFilter filter) const
{
    switch (filter) {
    case PatientsFilter::todos:
        // The total can exceed the rows loaded, while the other two counts cover loaded patients
        // only.
        return _total;
    case PatientsFilter::estaSemana:
        return _countEstaSemana;
    case PatientsFilter::sinCuenta:
        return _countSinCuenta;
    }
    return 0;
}

// A named template wins over the style code, and blank names count as missing. Codes other than 1
// to 3 read as SOAP.
QString PatientsViewModel::noteStyle(const PacienteListaDto &paciente)
{
    const QString plantilla = paciente.plantillaNombre().value_or(QString()).trimmed();
    if (!plantilla.isEmpty())
        return plantilla;
    switch (int(paciente.estiloNota())) {
    case 1:
        return QStringLiteral("DAP");
    case 2:
        return QStringLiteral("BIRP");
    case 3:
        return QStringLiteral("GIRP");
    default:
        return QStringLiteral("SOAP");
    }
}

// Joins style and approach. The named framework wins over the approach code: with no names, style
// 0 and approach 1 give "SOAP · TCC"; with no approach the style stands alone.
QString PatientsViewModel::notasLabel(const PacienteListaDto &paciente)
{
    QString approach = paciente.marcoNombre().value_or(QString()).trimmed();
    if (approach.isEmpty() && paciente.enfoqueTerapeutico())
        approach = enfoqueLabel(int(*paciente.enfoqueTerapeutico()));
    const QString style = noteStyle(paciente);
    return approach.isEmpty() ? style : style + QStringLiteral(" · ") + approach;
}

// False for everyone until an agenda has been read, since _proximaDay is empty until then.
bool PatientsViewModel::tieneSesionHoy(const PacienteListaDto &paciente) const
{
    const auto it = _proximaDay.constFind(paciente.id());
    return it != _proximaDay.cend() && *it == today();
}

QString PatientsViewModel::ultimaSesionLabel(QDate last, QDate today)
{
    const qint64 days = last.daysTo(today);
    // A date after today also reads as today.
    if (days <= 0)
        return QStringLiteral("Última sesión hoy");
    if (days == 1)
        return QStringLiteral("Última sesión ayer");
    if (days <= 6)
        return QStringLiteral("Última sesión hace %1 días").arg(days);
    if (days <= 13)
        return QStringLiteral("Última sesión hace 1 semana");
    // Whole weeks by integer division, for 14 to 34 days: 20 / 7 gives 2 weeks. From 35 days the
    // date is shown.
    if (days <= 34)
        return QStringLiteral("Última sesión hace %1 semanas").arg(days / 7);
    return QStringLiteral("Última sesión · ") + date_labels::shortDate(last);
}

// Describes the next reservation, or the last session when there is none, or says there are no
// sessions.
QString PatientsViewModel::proximaSesionLabel(const PacienteListaDto &paciente) const
{
    const QDate today = this->today();
    const auto it = _proximas.constFind(paciente.id());
    if (it == _proximas.cend()) {
        if (!paciente.ultimaSesionEn())
            return QStringLiteral("Sin sesiones");
        const auto day = _ultimaSesionDay.constFind(paciente.id());
        // Uses the day cached by applyPage, and converts the instant here for a patient without an
        // entry.
        return ultimaSesionLabel(day != _ultimaSesionDay.cend() ? *day : ClinicTime::wall(*paciente.ultimaSesionEn()).date(),
                                 today);
    }
    const ReservationDto &reservation = *it;
    // applyAgenda fills both maps with the same keys, so a reservation found above has its day
    // here.
    const QDate day = _proximaDay.value(paciente.id());
    // Calendar days between the two clinic dates, so a daylight-saving change
    // between them cannot make tomorrow read as today.
    const qint64 days = today.daysTo(day);
    // Between 2 and 6 days ahead, weekday and day number are enough; at 7 the weekday would repeat
    // today's, so the date is used.
    QString dayLabel;
    if (days == 0)
        dayLabel = QStringLiteral("Hoy");
    else if (days == 1)
        dayLabel = QStringLiteral("Mañana");
    else if (days >= 7)
        dayLabel = date_labels::shortDate(day);
    else
        dayLabel = spanish_dates::weekdayAbbreviation(day.dayOfWeek()) + QLatin1Char(' ') + QString::number(day.day());
    const QString time = reservationTime(reservation);
    // No sessions counted here or before makes it a first visit, which leaves out the modality:
    // "Primera consulta · mañana · 10:30".
    if (paciente.cantidadSesiones() == 0 && paciente.sesionesPrevias() == 0)
        return QStringLiteral("Primera consulta · ") + dayLabel.toLower() + QStringLiteral(" · ") + time;
    if (days != 0)
        return dayLabel + QStringLiteral(" · ") + time + QStringLiteral(" · ") + modalityText(reservation);
    return QStringLiteral("Hoy ") + time + QStringLiteral(" · ") + modalityText(reservation);
}

// The patient is taken by value because the coroutine may outlive the caller's copy, as in the
// other actions below.
core::Task<> PatientsViewModel::openPatient(PacienteListaDto paciente)
{
    NavigatorStateExtension navigation(_navigation);
    const std::optional<QString> id = paciente.id();
    co_await navigation.navigateToPatientDetailView(id);
}

core::Task<> PatientsViewModel::crearPaciente()
{
    const core::AliveToken::Guard alive = aliveGuard();
    NavigatorStateExtension navigation(_navigation);
    co_await navigation.navigateToNuevoPacienteView();
    if (!alive)
        co_return;
    // Reloads once the navigation finishes, whether or not a patient was created.
    co_await load();
}

core::Task<> PatientsViewModel::iniciarSesion(PacienteListaDto paciente)
{
    const auto it = _proximas.constFind(paciente.id());
    // Without an upcoming reservation in the loaded agenda there is nothing to prepare, and the
    // call ends silently.
    if (it == _proximas.cend())
        co_return;
    // A copy, because an agenda reload during the await replaces _proximas and would invalidate
    // the iterator.
    const std::optional<ReservationDto> reservation = *it;
    NavigatorStateExtension navigation(_navigation);
    co_await navigation.navigateToSessionPrepView(reservation);
}

void PatientsViewModel::showSnackbar(const QString &text) const
{
    // A callback, when set, takes the place of the message on the page.
    if (_snackbar) {
        _snackbar(text);
        return;
    }
    tellOnPage(text);
}

// Returns the profile's slug, asking the server only until a non-empty one is cached. A failed
// request gives an empty string, and since that does not count as cached, the next call asks
// again.
core::Task<QString> PatientsViewModel::resolveSlug()
{
    if (_slug && !_slug->isEmpty()) {
        QString cached = *_slug;
        co_return cached;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    QString slug;
    try {
        const core::Json profile = co_await _booking.staffMe();
        slug = core::JsonReader(profile).str("slug");
    } catch (...) {
        slug.clear();
    }
    // The member is written only while the view model is alive; the local value can be returned
    // either way.
    if (alive)
        _slug = slug;
    co_return slug;
}

// Opens the invite sheet for a patient. Unless asDialog is true, an explanation comes first and
// must be confirmed.
core::Task<> PatientsViewModel::enviarLink(PacienteListaDto paciente, bool asDialog)
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!asDialog) {
        core::DialogRequest request;
        request.title = QStringLiteral("Link de invitación");
        request.description = QStringLiteral("Este es un link personal para enviarle a ") + paciente.nombre()
                              + QStringLiteral(". Con él puede crear su cuenta en Halvora entrando con Google o "
                                               "Apple, y reservar turnos con vos.");
        request.data = paciente.nombre();
        const std::optional<core::DialogResponse> response =
            co_await askOnPage(_dialogs, int(DialogType::inviteLinkInfo), request);
        // Closing the dialog without an answer counts as declining.
        if (!alive || !response || !response->confirmed)
            co_return;
    }
    // Without a page to show the sheet on, it stops before asking the server for the slug.
    if (!_navigation.currentPage())
        co_return;
    const QString slug = co_await resolveSlug();
    if (!alive)
        co_return;
    if (slug.trimmed().isEmpty()) {
        showSnackbar(QStringLiteral("No se pudo armar el link. Revisá tu perfil público."));
        co_return;
    }
    // Read again after the await, since the current page may have changed or closed meanwhile.
    QWidget *context = _navigation.currentPage();
    if (!context)
        co_return;
    InviteRequest invite;
    invite.context = context;
    invite.nombre = paciente.nombre();
    invite.link = AppConfig::patientInviteUrl(slug, paciente.id());
    invite.nombreCompleto = paciente.nombreCompleto();
    invite.telefono = paciente.telefono();
    invite.email = paciente.email();
    // The sheet may report back after the view model is gone, so the callback carries its own copy
    // of the guard.
    invite.feedback = [this, alive](const QString &text) {
        if (alive)
            showSnackbar(text);
    };
    const InviteOpener opener = _openInvite;
    co_await opener(std::move(invite));
}

void PatientsViewModel::dispose()
{
    // Cancelled first, so a pending search cannot start a load on a disposed view model.
    _debounce.cancel();
    core::BaseViewModel::dispose();
}
