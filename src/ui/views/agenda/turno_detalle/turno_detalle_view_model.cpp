#include "ui/views/agenda/turno_detalle/turno_detalle_view_model.h"

#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/professional_calendar.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"
#include "time/recurrence_label.h"
#include "ui/common/pacientes_facts.h"
#include "ui/common/patient_last_session.h"
#include "ui/views/agenda/cancel_series/cancel_series_choice.h"
#include "ui/dialogs/dialog_type.h"

#include <QRegularExpression>

namespace {

const QString kNoPreviousSession = QStringLiteral("Todavía no hay una sesión anterior para este paciente.");

} // namespace

TurnoDetalleViewModel::TurnoDetalleViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _agenda(core::locator().get<StaffAgendaService>()),
      _booking(core::locator().get<BookingApiService>()),
      _pacientes(core::locator().get<PacientesApiService>()),
      _dialogs(core::locator().get<core::DialogService>())
{
}

const std::optional<models::StaffAppointmentRow> &TurnoDetalleViewModel::appointment() const
{
    return _agenda.selectedAppointment();
}

std::optional<models::ReservationDto> TurnoDetalleViewModel::reservation() const
{
    const auto &row = appointment();
    if (!row || row->reservation.id().isEmpty())
        return std::nullopt;
    return row->reservation;
}

QString TurnoDetalleViewModel::clientFirstName() const
{
    const auto &row = appointment();
    const QString name = row ? row->clientName.trimmed() : QString();
    if (name.isEmpty())
        return QStringLiteral("paciente");
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return name.split(space).first();
}

QString TurnoDetalleViewModel::dateLabel() const
{
    const auto &row = appointment();
    const QDate date = row && row->date.isValid() ? row->date : ClinicTime::now().date();
    return professional_calendar::formatLongDate(date);
}

QString TurnoDetalleViewModel::timeLabel() const
{
    const auto &row = appointment();
    if (!row)
        return {};
    return row->start + QStringLiteral(" – ") + row->end;
}

QString TurnoDetalleViewModel::modalityLabel() const
{
    const auto &row = appointment();
    return row && models::isOnline(row->modality) ? QStringLiteral("Online") : QStringLiteral("Presencial");
}

QString TurnoDetalleViewModel::paymentLabel() const
{
    const auto &row = appointment();
    if (!row)
        return QStringLiteral("Sin cobro registrado");
    switch (row->paymentLabel) {
    case models::StaffPaymentLabel::paid:
        return QStringLiteral("Pagado online");
    case models::StaffPaymentLabel::cash:
        return QStringLiteral("Efectivo / transferencia");
    case models::StaffPaymentLabel::none:
        break;
    }
    return QStringLiteral("Sin cobro registrado");
}

std::optional<QString> TurnoDetalleViewModel::recurrenceLabel() const
{
    const std::optional<models::ReservationDto> found = reservation();
    const auto &row = appointment();
    if (!found || !row || row->start.isEmpty())
        return std::nullopt;
    return recurrence_label::recurrencePillText(int(found->recurrenceCadence()), row->start, found->seriesWeekday());
}

void TurnoDetalleViewModel::goBack()
{
    _navigation.back();
}

core::Task<> TurnoDetalleViewModel::showMessage(QString message)
{
    core::DialogRequest request;
    request.title = QStringLiteral("No se pudo completar");
    request.description = message;
    request.mainButtonTitle = QStringLiteral("Entendido");
    co_await _dialogs.showDialog(request);
}

core::Task<> TurnoDetalleViewModel::cancelTurno()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const auto &row = appointment();
    if (!row)
        co_return;
    const QString id = row->id;
    const std::optional<models::ReservationDto> found = reservation();
    const QString seriesId = found ? found->seriesId().value_or(QString()).trimmed() : QString();
    if (seriesId.isEmpty()) {
        co_await cancelSingle(id);
        co_return;
    }
    setBusy(true);
    std::optional<models::SeriesCancellationPreviewDto> preview;
    std::optional<QString> failure;
    try {
        preview = co_await _booking.seriesCancellationPreview(id);
    } catch (const core::HttpFailure &error) {
        failure = ApiService::messageFrom(error);
    } catch (...) {
        if (alive)
            setBusy(false);
        throw;
    }
    if (!alive)
        co_return;
    setBusy(false);
    if (failure) {
        co_await showMessage(*failure);
        co_return;
    }
    if (preview->count() > 1) {
        core::DialogRequest request;
        request.title = QStringLiteral("Cancelar turnos de la serie");
        request.description = preview->message();
        request.barrierDismissible = true;
        const std::optional<core::DialogResponse> answer =
            co_await _dialogs.showCustomDialog(int(DialogType::cancelSeries), request);
        if (!alive || !answer || !answer->confirmed)
            co_return;
        if (answer->data.value<CancelSeriesChoice>() == CancelSeriesChoice::series) {
            co_await cancelSeries(id);
            co_return;
        }
    }
    co_await cancelSingle(id);
}

core::Task<> TurnoDetalleViewModel::cancelSingle(QString id)
{
    const core::AliveToken::Guard alive = aliveGuard();
    setBusy(true);
    std::optional<QString> failure;
    try {
        co_await _booking.cancelStaff(id);
    } catch (const core::HttpFailure &error) {
        failure = ApiService::messageFrom(error);
    } catch (...) {
        if (alive)
            setBusy(false);
        throw;
    }
    if (!alive)
        co_return;
    setBusy(false);
    if (failure) {
        co_await showMessage(*failure);
        co_return;
    }
    _agenda.removeAppointment(id);
    _navigation.back(true);
}

core::Task<> TurnoDetalleViewModel::cancelSeries(QString id)
{
    const core::AliveToken::Guard alive = aliveGuard();
    setBusy(true);
    std::optional<QString> failure;
    try {
        co_await _booking.cancelStaffSeries(id);
    } catch (const core::HttpFailure &error) {
        failure = ApiService::messageFrom(error);
    } catch (...) {
        if (alive)
            setBusy(false);
        throw;
    }
    if (!alive)
        co_return;
    setBusy(false);
    if (failure) {
        co_await showMessage(*failure);
        co_return;
    }
    _agenda.removeAppointment(id);
    _navigation.back(true);
}

core::Task<> TurnoDetalleViewModel::messageClient()
{
    const std::optional<models::ReservationDto> found = reservation();
    if (!found || found->id().isEmpty())
        co_return;
    NavigatorStateExtension routes(_navigation);
    const std::optional<QString> reservationId = found->id();
    co_await routes.navigateToChatThreadView(reservationId);
}

core::Task<> TurnoDetalleViewModel::openSessionPrep()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const auto &row = appointment();
    QString pacienteId;
    if (row && row->pacienteId)
        pacienteId = row->pacienteId->trimmed();
    else if (row && row->reservation.pacienteId())
        pacienteId = row->reservation.pacienteId()->trimmed();
    if (pacienteId.isEmpty()) {
        co_await showMessage(kNoPreviousSession);
        co_return;
    }
    setBusy(true);
    std::optional<QString> sesionId;
    std::optional<QString> failure;
    try {
        patient_last_session::PatientFactsFetcher fetch = patient_last_session::factsFrom(_pacientes);
        sesionId = co_await patient_last_session::resolveUltimaSesionId(fetch, pacienteId);
    } catch (const core::HttpFailure &error) {
        failure = ApiService::messageFrom(error);
    } catch (...) {
        if (alive)
            setBusy(false);
        throw;
    }
    if (!alive)
        co_return;
    setBusy(false);
    if (failure) {
        co_await showMessage(*failure);
        co_return;
    }
    if (!sesionId || sesionId->trimmed().isEmpty()) {
        co_await showMessage(kNoPreviousSession);
        co_return;
    }
    NavigatorStateExtension routes(_navigation);
    co_await routes.navigateToSessionNoteView(sesionId);
}

#include "moc_turno_detalle_view_model.cpp"
