#pragma once

#include "core/instant.h"

#include <QString>

#include <optional>

namespace models {

// A recording whose session the server no longer has (the session or its
// patient was deleted, or the server lost its data): it answered "not found"
// to the audio or to the end of the recording. Nothing more of it is sent;
// its audio stays on this computer until the therapist discards it.
struct SessionGoneRecording {
    QString sesionId;
    // The patient's name, or "Sesión" when the queue has none worth showing.
    QString pacienteNombre;
    std::optional<core::Instant> startedAt;
    std::optional<int> duracionGrabadaSeg;

    bool operator==(const SessionGoneRecording &) const = default;
};

} // namespace models
