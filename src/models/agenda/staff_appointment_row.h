#pragma once

#include "app_export.h"
#include "models/shared/record_codes.h"
#include "models/shared/reservation_dto.h"

#include <QDate>
#include <QString>

#include <optional>

namespace models {

// How an appointment is paid, as the appointment detail names it.
enum class StaffPaymentLabel { paid, cash, none };

// One appointment of the therapist's agenda, in clinic time: built by the
// staff agenda from a reservation and kept with it.
struct APP_EXPORT StaffAppointmentRow {
    QString id;
    int number = 0;
    QString clientName;
    QString start; // HH:MM, clinic time
    QString end;   // HH:MM, clinic time
    QDate date;    // the clinic's calendar day
    std::optional<QString> pacienteId;
    Modality modality = Modality::inPerson;
    StaffPaymentLabel paymentLabel = StaffPaymentLabel::none;
    std::optional<QString> patientNote;
    ReservationDto reservation;

    // "#12" for session 12; none below 1.
    std::optional<QString> numberLabel() const;
};

} // namespace models
