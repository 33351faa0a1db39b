#pragma once

#include "core/instant.h"

#include <QString>

#include <optional>

namespace models {

// A recording left on this computer that the last recovery could not prepare
// for sending, because the disk did not take the tramo files cut from it (it
// is full, or does not allow writing). Nothing of it is lost: it stays on disk
// and is rebuilt and sent by the next recovery or "Reintentar" once the disk
// takes writes again.
struct BlockedRecording {
    QString sesionId;
    // The patient's name, or "Sesión" when the manifest has none worth showing.
    QString pacienteNombre;
    std::optional<core::Instant> startedAt;
    // Seconds of audio the folder holds, when known.
    std::optional<int> duracionGrabadaSeg;

    bool operator==(const BlockedRecording &) const = default;
};

} // namespace models
