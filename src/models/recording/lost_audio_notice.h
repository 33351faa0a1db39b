#pragma once

#include "core/instant.h"

#include <QString>

#include <optional>

namespace models {

// A recording that Halvora kept in memory (the disk did not take it) when
// Halvora closed without finishing it. The session was finished with what the
// disk and the server held; the audio after that lived only in memory and is
// gone. Told once, until the therapist has read it.
struct LostAudioNotice {
    QString sesionId;
    QString pacienteNombre;
    std::optional<core::Instant> startedAt;
    // Seconds of the session that were kept (on disk or on the server).
    int keptSeg = 0;
    // Seconds recorded after that, which only lived in memory.
    int lostSeg = 0;

    bool operator==(const LostAudioNotice &) const = default;
};

} // namespace models
