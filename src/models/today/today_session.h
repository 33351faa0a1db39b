#pragma once

#include "core/instant.h"
#include "models/shared/reservation_dto.h"

#include <QString>

#include <optional>

namespace models {

// Where a booked session of the day stands, in the order the day card colours
// them. `noteUnread`: the session is recorded and transcribed, but its note
// could not be read, so whether it waits for review is not known.
enum class TodaySessionStatus { noteReady, reviewNote, next, upcoming, noteUnread };

// One booked session of the therapist's day, as the home screen shows it.
// The sample rows shown while the day loads carry no times, reservation or ids.
struct TodaySession {
    QString startLabel;
    QString endLabel;
    QString patientName;
    TodaySessionStatus status = TodaySessionStatus::upcoming;
    // The session's start and end instants.
    std::optional<core::Instant> start;
    std::optional<core::Instant> end;
    std::optional<ReservationDto> reservation;
    std::optional<QString> sesionId;
    std::optional<QString> pacienteId;
    bool online = false;
    std::optional<QString> recurrenceLabel;

    bool operator==(const TodaySession &) const = default;
};

} // namespace models
