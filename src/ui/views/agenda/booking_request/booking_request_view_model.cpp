/*
 * Drives the review of pending booking requests: it reads the clinic's zone and then the requests,
 * selects one, and sends the therapist's decision on it. The selection lives in _requests and
 * _index; select() turns it into display texts, checks its slot against the day's agenda and loads
 * its intake answers. Loading reports under the kContent key and decisions under kSubmit, which is
 * what the page's state getters read. Much of the work is coroutines, so a method that touches
 * members after a co_await first checks an alive guard taken at its start. Accepting or moving a
 * request leaves for the agenda, while rejecting reloads the list and stays as long as requests
 * remain.
 */
#include "ui/views/agenda/booking_request/booking_request_view_model.h"

#include "core/bool_notifier.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "text/initials.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using date_labels::longDate;
using date_labels::shortDate;
using models::ReservationDto;

namespace {

const QString kAgendaRoute = QStringLiteral("/agenda-view");
const QString kRejectedFromApp = QStringLiteral("Rechazado desde la app");

// Pads both parts to two digits, so five past nine reads "09:05".
QString hhmm(const core::CivilDateTime &value)
{
    return QStringLiteral("%1:%2")
        .arg(value.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(value.time().minute(), 2, 10, QLatin1Char('0'));
}

QString modalityName(models::Modality modality)
{
    return models::isOnline(modality) ? QStringLiteral("Online") : QStringLiteral("Presencial");
}

// Lets a date label that starts with a capital stand in the middle of a sentence, as the move
// question needs. Empty text is returned as it is, since index 0 would not exist.
QString lowerFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    return text;
}

// The amount as the deposit sentence writes it: no decimals when whole,
// otherwise exactly two after a point.
QString amountText(double amount)
{
    // 1500.0 equals its floor and gives "1500"; 1500.5 does not and gives "1500.50".
    if (std::floor(amount) == amount)
        return QString::number(qint64(amount));
    return QString::number(amount, 'f', 2);
}

} // namespace

BookingRequestViewModel::BookingRequestViewModel(std::optional<ReservationDto> reservation, QObject *parent)
    : core::BaseViewModel(parent),
      _booking(core::locator().get<BookingApiService>()),
      _agenda(core::locator().get<StaffAgendaService>()),
      _formularios(core::locator().get<FormulariosAdmisionService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _dialogs(core::locator().get<core::DialogService>()),
      _desktopDialogs(core::locator().get<DesktopDialogService>()),
      _actions(*this, _dialogs, core::locator().get<PacientesApiService>(), _navigation, QString::fromLatin1(kSubmit)),
      _reservation(std::move(reservation))
{
    // The connection is kept so that dispose() can cut it before the object is destroyed; a zone
    // change after that no longer reaches this model.
    _zoneListener = connect(&ClinicTime::preferDeviceLocal(), &core::BoolNotifier::valueChanged, this,
                            [this] { onZonePreference(); });
    // A reason written to a patient and not sent yet is asked about before
    // any road out of the page throws it away.
    if (core::locator().isRegistered<CurrentRouteService>())
        core::locator().get<CurrentRouteService>().addUnsentTextGuard(this, [this] { return !_unsentRejectReasons.isEmpty(); });
}

BookingRequestViewModel::~BookingRequestViewModel()
{
    disconnect(_zoneListener);
}

void BookingRequestViewModel::dispose()
{
    // The destructor disconnects again; Qt accepts a second disconnect of the same connection, so
    // either order of closing works.
    disconnect(_zoneListener);
    core::BaseViewModel::dispose();
}

// ---- Values -----------------------------------------------------------------------------------

std::optional<ReservationDto> BookingRequestViewModel::currentReservation() const
{
    // Before a list has been read, the reservation the page was opened with stands in, so the page
    // has something to show. Once there is a list, only _index decides, and an index outside it
    // gives nothing.
    if (_requests.isEmpty())
        return _reservation;
    if (_index < 0 || _index >= _requests.size())
        return std::nullopt;
    return _requests.at(_index);
}

// The request that decisions act on. Unlike currentReservation() it does not fall back to the
// opening reservation, and it pulls a stray index into range instead of giving nothing. The empty
// check must come first, because std::clamp needs a lower bound no greater than the upper one, and
// an empty list would give 0 and -1.
std::optional<ReservationDto> BookingRequestViewModel::current() const
{
    if (_requests.isEmpty())
        return std::nullopt;
    return _requests.at(std::clamp(_index, 0, int(_requests.size()) - 1));
}

bool BookingRequestViewModel::loading() const
{
    return busy(QString::fromLatin1(kContent));
}

bool BookingRequestViewModel::submitting() const
{
    return busy(QString::fromLatin1(kSubmit));
}

QString BookingRequestViewModel::pageLoadKey() const
{
    return QString::fromLatin1(kContent);
}

bool BookingRequestViewModel::loadError() const
{
    // An earlier error is held back while a new load runs, so a retry shows as loading and not as
    // failed.
    return hasErrorFor(QString::fromLatin1(kContent)) && !loading();
}

bool BookingRequestViewModel::isEmpty() const
{
    // A page that is loading or has failed is not called empty, because in neither case is it
    // known that there are no requests.
    if (loading() || hasErrorFor(QString::fromLatin1(kContent)))
        return false;
    return !currentReservation().has_value();
}

QString BookingRequestViewModel::requestSummary() const
{
    if (_requests.size() < 2)
        return QStringLiteral("Solicitud de turno pendiente");
    // _index counts from zero and the text from one: index 0 among three requests reads "Solicitud
    // 1 de 3".
    return QStringLiteral("Solicitud ") + QString::number(_index + 1) + QStringLiteral(" de ") +
           QString::number(_requests.size());
}

bool BookingRequestViewModel::deviceZoneDiffers() const
{
    const std::optional<ReservationDto> shown = currentReservation();
    if (!shown)
        return ClinicTime::deviceZoneDiffers();
    // Asked for the moment the shown request starts, not for now, because the offset between two
    // zones can change during the year.
    return ClinicTime::deviceZoneDiffers(core::Instant::fromQDateTime(shown->startDate()));
}

bool BookingRequestViewModel::hasSafetyFlags() const
{
    // Looks for the three words anywhere in the lower-cased question, not in the answer. It reads
    // _answerRows, so an optional question left blank, which rowsFrom() drops, does not count.
    for (const IntakeAnswerRow &row : _answerRows) {
        const QString question = row.question.toLower();
        if (question.contains(QStringLiteral("seguridad")) || question.contains(QStringLiteral("salud")) ||
            question.contains(QStringLiteral("riesgo")))
            return true;
    }
    return false;
}

QList<IntakeAnswerRow> BookingRequestViewModel::intakePreview() const
{
    // mid() stops at the end of the list, so fewer than three rows are returned as they are.
    // intakeHiddenCount() must use the same limit of three.
    return _answerRows.mid(0, 3);
}

int BookingRequestViewModel::intakeHiddenCount() const
{
    const int count = int(_answerRows.size());
    // Five rows leave 2 hidden; two rows would give -1, which the clamp raises to 0.
    return std::clamp(count - 3, 0, count);
}

QString BookingRequestViewModel::intakeCountLabel() const
{
    if (_answerRows.size() == 1)
        return QStringLiteral("1 respuesta");
    return QString::number(_answerRows.size()) + QStringLiteral(" respuestas");
}

QString BookingRequestViewModel::intakeToggleLabel() const
{
    if (_intakeExpanded)
        return QStringLiteral("Ver menos");
    return QStringLiteral("Ver las ") + QString::number(_answerRows.size()) + QStringLiteral(" respuestas");
}

QString BookingRequestViewModel::formularioNombre() const
{
    // A form name made only of spaces counts as missing and gets the general title.
    if (!_answers || _answers->formularioNombre().trimmed().isEmpty())
        return QStringLiteral("Formulario de admisión");
    return _answers->formularioNombre();
}

QString BookingRequestViewModel::intakeSubtitle() const
{
    QString text = formularioNombre();
    if (_answers && _answers->creationTime())
        text += QStringLiteral(" · enviado ") + relativeAgo(*_answers->creationTime());
    return text;
}

// ---- Static texts -----------------------------------------------------------------------------

QString BookingRequestViewModel::slotLineOf(const ReservationDto &request)
{
    static const char *const weekdays[] = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
    const core::CivilDateTime start = ClinicTime::show(request.startDate());
    // The table starts on Monday at index 0 while dayOfWeek() counts from 1, hence the
    // subtraction. The names hold accented letters, so they must be read as UTF-8.
    return QString::fromUtf8(weekdays[start.date().dayOfWeek() - 1]) + QStringLiteral(" ") +
           QString::number(start.date().day()) + QStringLiteral(" · ") + hhmm(start) + QStringLiteral(" · ") +
           modalityName(request.modality());
}

QString BookingRequestViewModel::initialsOf(const ReservationDto &request)
{
    const QString letters = ui::initialsOf(request.ownerName().value_or(QString()));
    return letters.isEmpty() ? QStringLiteral("—") : letters;
}

QString BookingRequestViewModel::relativeAgo(const QDateTime &instant)
{
    // Each step divides whole numbers and drops the remainder: 90 minutes reads "hace 1 h", and 24
    // up to just under 48 hours reads "ayer", by elapsed time and not by calendar day. An instant
    // slightly in the future gives a negative count and falls under "hace instantes".
    const qint64 seconds = ClinicTime::nowUtc().microsSince(core::Instant::fromQDateTime(instant)) / 1'000'000;
    if (seconds < 60)
        return QStringLiteral("hace instantes");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("hace ") + QString::number(minutes) + QStringLiteral(" min");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("hace ") + QString::number(hours) + QStringLiteral(" h");
    const qint64 days = hours / 24;
    if (days == 1)
        return QStringLiteral("ayer");
    return QStringLiteral("hace ") + QString::number(days) + QStringLiteral(" días");
}

// Joins questions and answers by question id. The rows follow the order of the form's questions,
// not that of the answers, and an answer whose question is not in the form gets no row.
QList<IntakeAnswerRow> BookingRequestViewModel::rowsFrom(const std::optional<models::RespuestaFormularioDto> &answers)
{
    QList<IntakeAnswerRow> rows;
    if (!answers)
        return rows;
    QHash<QString, models::RespuestaPreguntaDto> byQuestion;
    // insert() replaces an existing entry, so when two answers share a question id the later one
    // is used.
    for (const models::RespuestaPreguntaDto &answer : answers->respuestas())
        byQuestion.insert(answer.preguntaId(), answer);
    for (const models::PreguntaAdmision &question : answers->preguntas()) {
        if (!question.id())
            continue;
        QString text;
        const auto found = byQuestion.constFind(*question.id());
        if (found != byQuestion.constEnd()) {
            // Chosen values win over free text: the values "A" and "B" become "A, B", and the text
            // is read only when there are no values.
            if (!found->valores().isEmpty())
                text = found->valores().join(QStringLiteral(", "));
            else
                text = found->texto().value_or(QString()).trimmed();
        }
        // A required question without an answer still gets a row with a dash, so the gap is
        // visible; an optional one is left out.
        if (!text.isEmpty())
            rows.append(IntakeAnswerRow{question.pregunta(), text});
        else if (question.obligatoria())
            rows.append(IntakeAnswerRow{question.pregunta(), QStringLiteral("—")});
    }
    return rows;
}

// ---- Applying a request ---------------------------------------------------------------------------

void BookingRequestViewModel::apply(const ReservationDto &request)
{
    // Works out the header texts once and stores them, so they must be rebuilt whenever the
    // request or the zone preference changes. A name without a space serves whole as the first
    // name.
    _fullName = request.ownerName().value_or(QStringLiteral("Paciente"));
    const qsizetype space = _fullName.indexOf(QLatin1Char(' '));
    _firstName = space < 0 ? _fullName : _fullName.left(space);
    _initials = ui::initialsOf(_fullName);
    const core::CivilDateTime start = ClinicTime::show(request.startDate());
    const core::CivilDateTime end = ClinicTime::show(request.endDate());
    _slotLine = longDate(start) + QStringLiteral(" · ") + hhmm(start) + QStringLiteral(" a ") + hhmm(end);
    _shortSlotLine = shortDate(start) + QStringLiteral(" · ") + hhmm(start);
    // Measured between the request's own instants and not the converted clock times, so the zone
    // on display does not alter it. 3000 seconds give 50 min.
    const qint64 minutes = request.startDate().secsTo(request.endDate()) / 60;
    _modalityLine = modalityName(request.modality()) + QStringLiteral(" · ") + QString::number(minutes) +
                    QStringLiteral(" min");
    notifyListeners();
}

void BookingRequestViewModel::onZonePreference()
{
    // The slot lines are stored as text in the old zone, so applying the shown request again is
    // what rewrites them. Answers and the free-slot check are not loaded again.
    if (const std::optional<ReservationDto> shown = currentReservation())
        apply(*shown);
}

core::Task<> BookingRequestViewModel::loadAnswers(QString id)
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Another patient's answers never stay under this request, even when
    // this one's cannot be read.
    _answers.reset();
    _answerRows.clear();
    _intakeExpanded = false;
    notifyListeners();
    if (id.isEmpty())
        co_return;
    // Marks this load as the newest. If request A is picked and then B, A holds 1 and the counter
    // stands at 2, so a late reply for A is dropped below and cannot cover B's answers.
    const quint64 load = ++_answersLoad;
    const std::optional<models::RespuestaFormularioDto> answers = co_await _formularios.respuestasPorReserva(id);
    if (!alive || load != _answersLoad)
        co_return;
    _answers = answers;
    _answerRows = rowsFrom(_answers);
    _intakeExpanded = false;
    notifyListeners();
}

core::Task<> BookingRequestViewModel::checkStillFree(ReservationDto request)
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Numbered like the answer loads, so a slow check of an earlier request cannot mark the
    // present one as free. The flag is cleared before asking, which also leaves it false when the
    // agenda call throws.
    const quint64 check = ++_freeCheck;
    _slotStillFree = false;
    _dayAgenda.clear();
    notifyListeners();
    const QDate day = ClinicTime::wall(request.startDate()).date();
    const QDateTime from = ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(day)).toQDateTimeUtc();
    // The end is the next calendar day's midnight, not 24 hours later, so the window still covers
    // the whole day when the clocks change.
    const QDateTime to = ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(day.addDays(1))).toQDateTimeUtc();
    QList<ReservationDto> appointments;
    try {
        appointments = co_await _booking.getAgenda(from, to);
    } catch (...) {
        // Not checked: the line stays hidden.
        co_return;
    }
    if (!alive || check != _freeCheck)
        co_return;
    _dayAgenda = appointments;
    // Two appointments collide when each starts before the other ends. For a request from 10:00 to
    // 11:00, one from 10:30 to 11:30 collides, while one starting at 11:00 does not. The request
    // is skipped by id so it cannot block its own slot.
    _slotStillFree = std::none_of(appointments.begin(), appointments.end(), [&request](const ReservationDto &other) {
        return other.id() != request.id() && other.startDate() < request.endDate() &&
               request.startDate() < other.endDate();
    });
    notifyListeners();
}

core::Task<> BookingRequestViewModel::select(ReservationDto request)
{
    apply(request);
    // Started on its own, so the caller waits only for the answers and a slow agenda does not hold
    // up the page.
    core::spawn(checkStillFree(request), "BookingRequestViewModel.checkStillFree");
    co_await loadAnswers(request.id());
}

// ---- Loading ----------------------------------------------------------------------------------

core::Task<> BookingRequestViewModel::fetch()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QList<ReservationDto> pending = co_await _agenda.loadPendingRequests();
    if (!alive)
        co_return;
    _requests = pending;
    // With no requests there is nothing to select; listeners are told here because select() will
    // not run to do it.
    if (_requests.isEmpty()) {
        notifyListeners();
        co_return;
    }
    _index = 0;
    const ReservationDto first = _requests.first();
    co_await select(first);
}

core::Task<> BookingRequestViewModel::fetchAround(ReservationDto reservation)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QList<ReservationDto> pending = co_await _agenda.loadPendingRequests();
    if (!alive)
        co_return;
    QList<ReservationDto> list = pending;
    int position = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id() == reservation.id()) {
            position = i;
            break;
        }
    }
    // The opened request may no longer be among the pending ones. It is then put first, so with B
    // and C pending and A opened the list is A, B, C with A selected. If found, it keeps its place
    // and that position is selected.
    if (position < 0) {
        list.prepend(reservation);
        position = 0;
    }
    _requests = list;
    _index = position;
    const ReservationDto chosen = _requests.at(position);
    co_await select(chosen);
}

core::Task<> BookingRequestViewModel::loadSingle(ReservationDto reservation)
{
    // A list of one, with no call for the other pending requests, so requestSummary() gives its
    // text without a position.
    _requests = {reservation};
    _index = 0;
    co_await select(reservation);
}

core::Task<> BookingRequestViewModel::runContent(core::Task<> work)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QString key = QString::fromLatin1(kContent);
    notifyListeners();
    co_await runBusy(key, std::move(work));
    // The page may have closed while its requests ran; runBusy then returns
    // without a word, and this model is gone.
    if (!alive)
        co_return;
    // Set only after a load without error; a later failure does not clear it.
    if (!hasErrorFor(key))
        _requestsRead = true;
    notifyListeners();
}

core::Task<> BookingRequestViewModel::readPage()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Of the staff profile the requests need only the clinic's zone, to place
    // their times and the day they fall on: a zone already read is enough.
    co_await _agenda.loadProfileForZone();
    if (!alive)
        co_return;
    // Three ways in: an opened reservation among all the pending ones, an opened reservation
    // alone, or the pending list by itself. A reload after showAllPendingRequests() takes the
    // first, because _showAll stays set.
    if (_reservation && _showAll) {
        core::Task<> work = fetchAround(*_reservation);
        co_await std::move(work);
    } else if (_reservation) {
        core::Task<> work = loadSingle(*_reservation);
        co_await std::move(work);
    } else {
        core::Task<> work = fetch();
        co_await std::move(work);
    }
}

core::Task<> BookingRequestViewModel::load()
{
    // The clinic's zone is part of the page's load: a zone that could not be
    // read fails the page (and brings it back with the connection). One load
    // from the profile to the requests, so a profile read that works does not
    // count as the page loaded while its requests fail again.
    core::Task<> work = readPage();
    co_await runContent(std::move(work));
}

core::Task<> BookingRequestViewModel::showAllPendingRequests()
{
    if (!_reservation || _showAll)
        co_return;
    // Set before the first suspension, so a second call returns at once while the first is still
    // reading.
    _showAll = true;
    // Marked busy before runContent() sends its first notification, so listeners woken by it
    // already see the page as loading.
    setBusyFor(QString::fromLatin1(kContent), true);
    core::Task<> work = fetchAround(*_reservation);
    co_await runContent(std::move(work));
}

core::Task<> BookingRequestViewModel::selectIndex(int position)
{
    // A position outside the list leaves the selection untouched, which also covers an empty list.
    if (position < 0 || position >= _requests.size())
        co_return;
    _index = position;
    const ReservationDto chosen = _requests.at(position);
    co_await select(chosen);
}

void BookingRequestViewModel::toggleIntake()
{
    _intakeExpanded = !_intakeExpanded;
    notifyListeners();
}

void BookingRequestViewModel::openSafetySection()
{
    notifyListeners();
}

core::Task<> BookingRequestViewModel::openChat()
{
    const std::optional<ReservationDto> shown = currentReservation();
    // Without an id there is no thread to open, so the call ends quietly.
    if (!shown || shown->id().isEmpty())
        co_return;
    NavigatorStateExtension routes(_navigation);
    const std::optional<QString> id = shown->id();
    co_await routes.navigateToChatThreadView(id);
}

void BookingRequestViewModel::goBack()
{
    _navigation.backFrom(this);
}

// ---- Decisions --------------------------------------------------------------------------------

core::Task<> BookingRequestViewModel::handleSubmitFailure(QString message)
{
    const core::AliveToken::Guard alive = aliveGuard();
    // The request the therapist was deciding on stays selected: a retry must
    // answer that same patient, never the one that happens to be first.
    const std::optional<ReservationDto> decided = current();
    // Taken before the message is shown, since the selection could change while that is awaited.
    // An empty id makes the reload fall back to the first request.
    const QString keep = decided ? decided->id() : QString();
    co_await _actions.showFailure(message);
    if (!alive)
        co_return;
    co_await reloadAfterDecision(keep);
}

core::Task<> BookingRequestViewModel::sendDecision(core::Task<ReservationDto> decision, bool refreshPending)
{
    const core::AliveToken::Guard alive = aliveGuard();
    // The updated reservation is not used. If the call throws, the refresh below is skipped, so
    // the pending requests are read again only after a decision went through.
    co_await std::move(decision);
    if (alive && refreshPending)
        co_await _agenda.refreshPendingRequests();
}

// Gives true only when the call was not refused and the page is still there. A refusal is dealt
// with here, message and reload included, so callers act only on true.
core::Task<bool> BookingRequestViewModel::submitDecision(core::Task<ReservationDto> decision, bool refreshPending)
{
    const core::AliveToken::Guard alive = aliveGuard();
    core::Task<> call = sendDecision(std::move(decision), refreshPending);
    const std::optional<QString> refusal = co_await _actions.callWhileBusy(std::move(call));
    const bool sent = alive && !refusal;
    if (alive && refusal)
        co_await handleSubmitFailure(*refusal);
    co_return sent;
}

core::Task<> BookingRequestViewModel::reloadAfterDecision(QString keep)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QList<ReservationDto> pending = co_await _agenda.loadPendingRequests();
    if (!alive)
        co_return;
    _requests = pending;
    // Nothing is left to decide, so the page gives way to the agenda.
    if (_requests.isEmpty()) {
        _navigation.clearStackAndShow(kAgendaRoute);
        co_return;
    }
    // The first request is the fallback when there is no id to keep or it is no longer pending.
    _index = 0;
    for (int i = 0; i < _requests.size(); ++i)
        if (!keep.isEmpty() && _requests.at(i).id() == keep)
            _index = i;
    const ReservationDto shown = _requests.at(_index);
    co_await select(shown);
}

core::Task<> BookingRequestViewModel::accept()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const std::optional<ReservationDto> request = current();
    // Stops a second decision while one is being sent, and a request without an id, which the
    // server call could not name.
    if (!request || request->id().isEmpty() || submitting())
        co_return;
    bool waive = false;
    // An unpaid deposit needs an explicit yes. Only that answer sets waive; closing or cancelling
    // the question sends nothing.
    if (request->status() == models::ReservationStatus::unpaidRequest) {
        const QString amount = request->depositAmount() > 0
                                   ? QStringLiteral(" La seña pendiente es $") + amountText(request->depositAmount()) +
                                         QStringLiteral(".")
                                   : QString();
        core::DialogRequest ask;
        ask.title = QStringLiteral("Seña sin pagar");
        ask.description = request->ownerName().value_or(QStringLiteral("El paciente")) +
                          QStringLiteral(" todavía no pagó la seña.") + amount +
                          QStringLiteral(" ¿Querés confirmar el turno de todas formas?");
        ask.mainButtonTitle = QStringLiteral("Confirmar igual");
        ask.secondaryButtonTitle = QStringLiteral("Cancelar");
        const std::optional<core::DialogResponse> answer = co_await askOnPage(_dialogs, ask);
        if (!alive || !answer || !answer->confirmed)
            co_return;
        waive = true;
    }
    core::Task<ReservationDto> decision = _booking.acceptRequest(request->id(), waive);
    const bool sent = co_await submitDecision(std::move(decision), true);
    // sent implies the model is still alive, so no separate guard check is needed before using a
    // member.
    if (sent)
        _navigation.clearStackAndShow(kAgendaRoute);
}

core::Task<> BookingRequestViewModel::reject(QString reason)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const std::optional<ReservationDto> request = current();
    if (!request || request->id().isEmpty() || submitting())
        co_return;
    const QString trimmed = reason.trimmed();
    // Without a reason the therapist is asked to confirm first; with one, the rejection goes
    // straight out.
    if (trimmed.isEmpty()) {
        core::DialogRequest ask;
        ask.title = QStringLiteral("Rechazar solicitud");
        ask.description = QStringLiteral("Podés indicar un motivo opcional.");
        ask.mainButtonTitle = QStringLiteral("Rechazar");
        ask.secondaryButtonTitle = QStringLiteral("Cancelar");
        const std::optional<core::DialogResponse> answer = co_await askOnPage(_dialogs, ask);
        if (!alive || !answer || !answer->confirmed)
            co_return;
    }
    const std::optional<QString> sent = trimmed.isEmpty() ? kRejectedFromApp : trimmed;
    // A failed reject is shown like a failed accept: the therapist must not
    // believe the patient was told.
    const QString id = request->id();
    // What the therapist wrote to the patient is kept until the server has it,
    // so the dialog opened again after a failure holds it.
    if (!trimmed.isEmpty() && trimmed != kRejectedFromApp)
        _unsentRejectReasons.insert(id, reason);
    core::Task<ReservationDto> decision = _booking.rejectStaff(id, sent);
    // No refresh is asked for, because reloadAfterDecision() reads the pending list itself.
    const bool rejected = co_await submitDecision(std::move(decision), false);
    if (!alive || !rejected)
        co_return;
    // Dropped only once the rejection went through; on failure the text stays for the next try.
    _unsentRejectReasons.remove(id);
    co_await reloadAfterDecision();
}

QString BookingRequestViewModel::unsentRejectReason() const
{
    const std::optional<ReservationDto> request = current();
    return request ? _unsentRejectReasons.value(request->id()) : QString();
}

void BookingRequestViewModel::keepUnsentRejectReason(const QString &reason)
{
    const std::optional<ReservationDto> request = current();
    if (!request)
        return;
    // Blank text removes the entry instead of storing it, since a single entry is enough to make
    // the page ask before it is left.
    if (reason.trimmed().isEmpty())
        _unsentRejectReasons.remove(request->id());
    else
        _unsentRejectReasons.insert(request->id(), reason);
}

core::Task<> BookingRequestViewModel::rejectWithDialog()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!current() || submitting() || !_rejectDialogBuilder)
        co_return;
    // The dialog's callback may outlive this model, so it holds a QPointer, which turns null when
    // the model is destroyed.
    const QPointer<BookingRequestViewModel> self(this);
    QWidget *dialog = _rejectDialogBuilder(_firstName, unsentRejectReason(), [self](const QString &reason) {
        if (self)
            self->keepUnsentRejectReason(reason);
    });
    const std::optional<QVariant> typed = co_await _desktopDialogs.showDialog(dialog);
    // Closing the dialog without a result ends here, and a reason the callback has stored is kept
    // for the next opening.
    if (!alive || !typed || !typed->isValid())
        co_return;
    const QString text = typed->toString();
    // The standard text stands in for a blank reason, so reject() does not ask for a second
    // confirmation. reject() also recognises it and does not store it as an unsent reason.
    const QString reason = text.trimmed().isEmpty() ? kRejectedFromApp : text;
    co_await reject(reason);
}

core::Task<> BookingRequestViewModel::proposeAnotherTime()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const std::optional<ReservationDto> request = current();
    // One move at a time, and never while another decision is being sent.
    if (!request || _askingMove || submitting())
        co_return;
    // 86,400 seconds is 24 hours: Monday at 14:00 becomes Tuesday at 14:00 if the clocks do not
    // change in between.
    const QDateTime newStart = request->startDate().addSecs(86'400);
    const core::CivilDateTime shown = ClinicTime::show(newStart);
    core::DialogRequest ask;
    ask.title = QStringLiteral("Proponer otro horario");
    ask.description = QStringLiteral("La solicitud pasa al ") + lowerFirst(longDate(shown)) +
                      QStringLiteral(" a las ") + hhmm(shown) + QStringLiteral(". ¿Querés moverla?");
    ask.mainButtonTitle = QStringLiteral("Mover");
    ask.secondaryButtonTitle = QStringLiteral("Cancelar");
    _askingMove = true;
    notifyListeners();
    const std::optional<core::DialogResponse> answer = co_await askOnPage(_dialogs, ask);
    if (!alive)
        co_return;
    // submitting() is asked again because another decision may have started while the question was
    // open. The flag must be cleared on this way out too, or no further move could be proposed.
    if (!answer || !answer->confirmed || submitting()) {
        _askingMove = false;
        notifyListeners();
        co_return;
    }
    _askingMove = false;
    core::Task<ReservationDto> decision = _booking.rescheduleStaff(request->id(), newStart);
    const bool sent = co_await submitDecision(std::move(decision), true);
    if (sent)
        _navigation.clearStackAndShow(kAgendaRoute);
}

#include "moc_booking_request_view_model.cpp"
