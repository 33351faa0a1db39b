#pragma once

#include "core/instant.h"

#include <QString>

#include <optional>

namespace models {

// A recording left on this computer whose audio cannot be opened any more:
// sealed under a key that is gone (a run without secure storage keeps its key
// in memory only) or damaged. It is never sent; the therapist can only
// discard it.
struct UnreadableRecording {
    QString sesionId;
    // The patient's name, or "Sesión" when the manifest has none worth showing.
    QString pacienteNombre;
    std::optional<core::Instant> startedAt;
    // Seconds of audio the folder held, when known.
    std::optional<int> duracionGrabadaSeg;
    // Sealed under a key this computer no longer has (else: damaged).
    bool otherKey = true;
    // This computer has no system keyring: the key lived in memory only.
    // (Else the keyring was out of reach in the run that sealed it.)
    bool noKeyring = false;

    bool operator==(const UnreadableRecording &) const = default;
};

} // namespace models
