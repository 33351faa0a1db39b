#pragma once

#include "models/shared/reservation_dto.h"

#include <QDate>
#include <QList>

namespace models {

// The answer of a manual booking: the appointment created (the first of a
// series) and the series dates skipped because they were taken.
struct ManualReservationResult {
    ReservationDto appointment;
    QList<QDate> skippedDates;
};

} // namespace models
