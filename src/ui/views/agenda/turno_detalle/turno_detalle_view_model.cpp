/*
 * Turns the agenda's selected appointment into display texts and carries out its actions. The
 * labels look the selection up again at each call, so they follow the cache without keeping a
 * copy. The actions are coroutines: they copy the ids they need before suspending, and the
 * cancelling ones check an alive guard before touching members again. A cancellation goes from
 * cancelTurno() to cancelSingle() or cancelSeries(), and both end in afterCancel().
 */
#include "ui/views/agenda/turno_detalle/turno_detalle_view_model.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/professional_calendar.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/patients/pacientes_api_service.h"
#include "time/clinic_time.h"
#include "time/recurrence_label.h"
#include "ui/views/agenda/cancel_series/cancel_series_choice.h"
#include "ui/dialogs/dialog_type.h"

#include <QRegularExpression>

// The helper receives references to the services, so it has to stay declared after them in the
// class: members are initialised in declaration order.
TurnoDetalleViewModel::TurnoDetalleViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _agenda(core::locator().get<StaffAgendaService>()),
      _booking(core::locator().get<BookingApiService>()),
      _pacientes(core::locator().get<PacientesApiService>()),
      _dialogs(core::locator().get<core::DialogService>()),
      _actions(*this, _dialogs, _pacientes, _navigation)
{
}

// Returns a reference to the service's own optional. Don't hold it across a co_await, as the
// selection may change meanwhile.
const std::optional<models::StaffAppointmentRow> &TurnoDetalleViewModel::appointment() const
{
    return _agenda.selectedAppointment();
}

std::optional<models::ReservationDto> TurnoDetalleViewModel::reservation() const
{
    const auto &row = appointment();
    if (!row)
        return std::nullopt;
    models::ReservationDto found = row->reservation();
    // A reservation without an id counts as none, so callers that get a value can rely on its id.
    if (found.id().isEmpty())
        return std::nullopt;
    return found;
}

QString TurnoDetalleViewModel::clientFirstName() const
{
    const auto &row = appointment();
    // Trimmed before the split, since a leading blank would make the first piece empty: "  Ana
    // María" gives "Ana". A missing or blank name gives "paciente".
    const QString name = row ? row->clientName().trimmed() : QString();
    if (name.isEmpty())
        return QStringLiteral("paciente");
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return name.split(space).first();
}

QString TurnoDetalleViewModel::dateLabel() const
{
    const auto &row = appointment();
    // With no appointment or an invalid date the label shows today by the clinic's clock, so this
    // text is never a sign that something is selected.
    const QDate date = row && row->date().isValid() ? row->date() : ClinicTime::now().date();
    return professional_calendar::formatLongDate(date);
}

QString TurnoDetalleViewModel::timeLabel() const
{
    const auto &row = appointment();
    if (!row)
        return {};
    return row->start() + QStringLiteral(" – ") + row->end();
}

QString TurnoDetalleViewModel::modalityLabel() const
{
    const auto &row = appointment();
    // "Presencial" is also the answer when nothing is selected.
    return row && models::isOnline(row->modality()) ? QStringLiteral("Online") : QStringLiteral("Presencial");
}

QString TurnoDetalleViewModel::paymentLabel() const
{
    const auto &row = appointment();
    if (!row)
        return QStringLiteral("Sin cobro registrado");
    switch (row->paymentLabel()) {
    case models::StaffPaymentLabel::paid:
        return QStringLiteral("Pagado online");
    case models::StaffPaymentLabel::cash:
        return QStringLiteral("Efectivo / transferencia");
    // Leaves the switch to share the final return, the same text as for no appointment.
    case models::StaffPaymentLabel::none:
        break;
    }
    return QStringLiteral("Sin cobro registrado");
}

std::optional<QString> TurnoDetalleViewModel::recurrenceLabel() const
{
    const std::optional<models::ReservationDto> found = reservation();
    const auto &row = appointment();
    // The pill needs both a reservation with an id and a start time; without either there is no
    // label.
    if (!found || !row || row->start().isEmpty())
        return std::nullopt;
    return recurrence_label::recurrencePillText(int(found->recurrenceCadence()), row->start(), found->seriesWeekday());
}

void TurnoDetalleViewModel::goBack()
{
    _navigation.backFrom(this);
}

// Decides what to cancel. An appointment outside a series goes straight to cancelSingle(). For one
// in a series the server's preview is fetched first, and the user is asked only if it counts more
// than one appointment.
core::Task<> TurnoDetalleViewModel::cancelTurno()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const auto &row = appointment();
    if (!row)
        co_return;
    // Copied now because row refers to the agenda's selection, which can change during the awaits
    // below.
    const QString id = row->id();
    const std::optional<models::ReservationDto> found = reservation();
    const QString seriesId = found ? found->seriesId().value_or(QString()).trimmed() : QString();
    if (seriesId.isEmpty()) {
        co_await cancelSingle(id);
        co_return;
    }
    core::Task<models::SeriesCancellationPreviewDto> fetch = _booking.seriesCancellationPreview(id);
    const auto preview = co_await _actions.callWhileBusy(std::move(fetch));
    // The page may have closed while the request ran, so this check comes before any further use
    // of members.
    if (!alive)
        co_return;
    if (preview.refusal) {
        co_await _actions.showFailure(*preview.refusal);
        co_return;
    }
    // A count of 1 skips the question and cancels the single appointment; a count of 4 opens the
    // dialog.
    if (preview.value->count() > 1) {
        core::DialogRequest request;
        request.title = QStringLiteral("Cancelar turnos de la serie");
        request.description = preview.value->message();
        request.barrierDismissible = true;
        const std::optional<core::DialogResponse> answer =
            co_await askOnPage(_dialogs, int(DialogType::cancelSeries), request);
        // Dismissing the dialog or not confirming it cancels nothing.
        if (!alive || !answer || !answer->confirmed)
            co_return;
        if (answer->data.value<CancelSeriesChoice>() == CancelSeriesChoice::series) {
            co_await cancelSeries(id);
            co_return;
        }
    }
    co_await cancelSingle(id);
}

// The id is taken by value so that the coroutine keeps its own copy while suspended;
// cancelSeries() does the same.
core::Task<> TurnoDetalleViewModel::cancelSingle(QString id)
{
    const core::AliveToken::Guard alive = aliveGuard();
    core::Task<models::ReservationDto> cancel = _booking.cancelStaff(id);
    const auto answer = co_await _actions.callWhileBusy(std::move(cancel));
    if (!alive)
        co_return;
    co_await afterCancel(id, answer.refusal);
}

core::Task<> TurnoDetalleViewModel::cancelSeries(QString id)
{
    const core::AliveToken::Guard alive = aliveGuard();
    core::Task<> cancel = _booking.cancelStaffSeries(id);
    const std::optional<QString> refusal = co_await _actions.callWhileBusy(std::move(cancel));
    if (!alive)
        co_return;
    co_await afterCancel(id, refusal);
}

// A cancelled appointment leaves the agenda's cache and the detail closes,
// answering true so the agenda reloads; a refused one stays, with the reason.
core::Task<> TurnoDetalleViewModel::afterCancel(QString id, std::optional<QString> refusal)
{
    if (refusal) {
        co_await _actions.showFailure(*refusal);
        co_return;
    }
    // The cache is updated before going back, because closing can end this view model.
    _agenda.removeAppointment(id);
    _navigation.backFrom(this, true);
}

core::Task<> TurnoDetalleViewModel::messageClient()
{
    const std::optional<models::ReservationDto> found = reservation();
    if (!found || found->id().isEmpty())
        co_return;
    // Both locals live in the coroutine's frame, so they remain usable after the panel and this
    // view model are gone.
    NavigatorStateExtension routes(_navigation);
    const std::optional<QString> reservationId = found->id();
    // Closing the panel ends this view model: nothing below touches it.
    if (_shownAsOverlay)
        _navigation.backFrom(this);
    co_await routes.navigateToChatThreadView(reservationId);
}

core::Task<> TurnoDetalleViewModel::openSessionPrep()
{
    const auto &row = appointment();
    QString pacienteId;
    const std::optional<QString> rowPacienteId = row ? row->pacienteId() : std::nullopt;
    // The reservation's patient id is consulted only when the row has none at all; a blank one on
    // the row still wins and is passed on as empty text.
    const std::optional<QString> reservationPacienteId =
        row && !rowPacienteId ? row->reservation().pacienteId() : std::nullopt;
    if (rowPacienteId)
        pacienteId = rowPacienteId->trimmed();
    else if (reservationPacienteId)
        pacienteId = reservationPacienteId->trimmed();
    co_await _actions.openLastSessionNote(pacienteId, _shownAsOverlay);
}

#include "moc_turno_detalle_view_model.cpp"
