#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/agenda/staff_appointment_row.h"
#include "models/shared/reservation_dto.h"
#include "ui/views/agenda/staff_appointment_actions.h"

#include <QString>

#include <optional>

class BookingApiService;
class PacientesApiService;
class StaffAgendaService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// The appointment the staff agenda has selected, with its three actions:
// open the patient's last note, write to the patient, cancel the appointment
// or its whole series. Holds no appointment of its own: every label reads the
// cache's selection when asked. Closing after a cancellation answers true.
class APP_EXPORT TurnoDetalleViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    explicit TurnoDetalleViewModel(QObject *parent = nullptr);

    const std::optional<models::StaffAppointmentRow> &appointment() const;
    std::optional<models::ReservationDto> reservation() const;
    QString clientFirstName() const;
    QString dateLabel() const;
    QString timeLabel() const;
    QString modalityLabel() const;
    QString paymentLabel() const;
    std::optional<QString> recurrenceLabel() const;

    // In the desktop side panel the actions that open another screen close the
    // panel first: the screen would otherwise open behind the panel's scrim.
    void setShownAsOverlay(bool overlay) { _shownAsOverlay = overlay; }

    void goBack();
    core::Task<> cancelTurno();
    core::Task<> messageClient();
    core::Task<> openSessionPrep();

private:
    core::Task<> cancelSingle(QString id);
    core::Task<> cancelSeries(QString id);
    core::Task<> afterCancel(QString id, std::optional<QString> refusal);

    core::NavigationService &_navigation;
    StaffAgendaService &_agenda;
    BookingApiService &_booking;
    PacientesApiService &_pacientes;
    core::DialogService &_dialogs;
    StaffAppointmentActions _actions;
    bool _shownAsOverlay = false;
};
