#pragma once

#include "core/instant.h"

#include <QString>

#include <optional>

namespace models {

// A recording left on this computer whose audio is sealed with the key kept
// in the system keyring, which this run could not read (the keyring is locked
// or did not answer). Nothing of it is lost and nothing of it is sent: it is
// rebuilt and sent by the first start of the program that reads the key.
struct RecordingAwaitingKey {
    QString sesionId;
    // The patient's name, or "Sesión" when the manifest has none worth showing.
    QString pacienteNombre;
    std::optional<core::Instant> startedAt;
    // Seconds of audio the folder holds, when known.
    std::optional<int> duracionGrabadaSeg;

    bool operator==(const RecordingAwaitingKey &) const = default;
};

} // namespace models
