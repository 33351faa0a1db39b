#pragma once

#include "core/instant.h"
#include "models/recording/audio_place.h"
#include "models/recording/pending_upload_status.h"

#include <QString>

#include <optional>

namespace models {

// A recorded session whose audio is not fully processed yet, as the pending
// uploads screen, the recording screen and the patient record show it. Built
// fresh from the upload queue on every call.
struct PendingSessionUpload {
    QString sesionId;
    std::optional<QString> pacienteId;
    // The patient's name, or "Sesión" when the queue has none worth showing.
    QString pacienteNombre;
    int tramosEnviados = 0;
    int totalTramos = 0;
    // The same in minutes of audio, as every screen counts them (a tramo of a
    // file processed at once carries ten).
    int minutosEnviados = 0;
    int totalMinutos = 0;
    PendingUploadStatus status = PendingUploadStatus::enCola;
    // Recording start; none for a session recorded in this run.
    std::optional<core::Instant> startedAt;
    std::optional<int> duracionGrabadaSeg;
    // Where the audio still to send waits (a full disk keeps it in memory).
    AudioPlace audioPlace = AudioPlace::disk;

    // What the screens show: minutes of audio where the summary knows them,
    // else a tramo counted as a minute.
    int shownMinutesSent() const { return totalMinutos > 0 ? minutosEnviados : tramosEnviados; }
    int shownMinutesTotal() const { return totalMinutos > 0 ? totalMinutos : totalTramos; }

    bool operator==(const PendingSessionUpload &) const = default;
};

} // namespace models
