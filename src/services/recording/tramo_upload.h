#pragma once

#include "models/shared/tramo_dto.h"
#include "services/recording/tramo_queue_state.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One tramo waiting in (or delivered by) the upload queue: its window of the
// session's audio, where its WAV is (a file of the session store, or bytes in
// memory when there is no file) and how far its upload got.
struct TramoUpload {
    int indice = 0;
    // The WAV in memory, used only when there is no file.
    std::optional<QByteArray> audio;
    // The tramo's file in the session store; its bytes are read (and
    // unsealed) only when it is sent.
    std::optional<QString> path;
    qint64 audioInicioMs = 0;
    qint64 audioFinMs = 0;
    bool tieneVoz = true;
    int tramoSegundos = 60;
    // When the tramo was created, on the steady clock (Clock::monotonicMs: a
    // change of the computer's clock does not move it); none: stamped by the
    // queue when it is enqueued.
    std::optional<qint64> enqueuedAtMs;
    TramoQueueState state = TramoQueueState::pendiente;
    // Uploads started for this tramo.
    int attempts = 0;
    // The server's record once delivered.
    std::optional<models::TramoDto> tramo;
    // No WAV bytes could be found when sending.
    bool noAudio = false;

    bool isSettled() const { return state == TramoQueueState::enviado || state == TramoQueueState::fallido; }
};
