#pragma once

#include "models/shared/reservation_dto.h"

#include <QString>

#include <optional>

namespace models {

// A booking request waiting for the therapist's answer.
struct TodayRequest {
    QString patientName;
    // "Presencial · 50 min".
    QString detail;
    // "Lun 1 · 10:00".
    QString whenLabel;
    std::optional<ReservationDto> reservation;

    bool operator==(const TodayRequest &) const = default;
};

} // namespace models
