#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/agenda/staff_appointment_row.h"
#include "models/shared/reservation_dto.h"

#include <QDateTime>
#include <QList>

#include <optional>
#include <string_view>

namespace models {

// Reads the reservations of the staff endpoints (the agenda, the booking
// requests, the answers of accept, reject, reschedule and cancel): instants as
// "startUtc"/"endUtc" with "startDate"/"endDate" as fallback, the patient as
// "clientName", and the clinic's own day and times of day when the server
// sends them.
class APP_EXPORT StaffReservationReader
{
public:
    // One reservation object. Throws core::JsonTypeError for a missing or
    // mistyped value and core::FormatError for an instant that does not read.
    static ReservationDto reservation(const core::JsonReader &reader);
    // The instant at `utcKey` when it holds a text, else the required one at
    // `fallbackKey`, in UTC. Throws core::FormatError when the text does not
    // read as an instant.
    static QDateTime instant(const core::JsonReader &reader, std::string_view utcKey, std::string_view fallbackKey);

    // A whole agenda answer (a JSON array of reservation objects; an absent
    // body is the empty agenda) as rows. It fails exactly where reading every
    // reservation would, and with the same error, but a row keeps the answer
    // and reads its texts and its reservation only when asked: a year holds
    // thousands of appointments and a screen shows a few dozen.
    static QList<StaffAppointmentRow> agendaRows(const std::optional<core::JsonDocument> &answer);
};

} // namespace models
