#pragma once

#include "app_export.h"
#include "services/recording/tramo_queue_state.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One tramo of a stored recording: its window and how far its upload got.
struct APP_EXPORT SessionAudioChunk {
    int indice = 0;
    qint64 audioInicioMs = 0;
    qint64 audioFinMs = 0;
    bool tieneVoz = true;
    int tramoSegundos = 60;
    TramoQueueState state = TramoQueueState::pendiente;
    int attempts = 0;

    bool operator==(const SessionAudioChunk &) const = default;
};

// "manifest.json" of a session folder: what the recording is and where each of
// its tramos stands, so an upload interrupted by a crash can be resumed.
struct APP_EXPORT SessionAudioManifest {
    QString sesionId;
    // The account (its user id) whose recording this is: only that account
    // lists it, sends it or finishes it. Folders of older versions have none;
    // the first account that signs in afterwards takes them.
    std::optional<QString> ownerUserId;
    std::optional<QString> pacienteId;
    std::optional<QString> pacienteNombre;
    std::optional<QString> reservationId;
    bool esPrueba = false;
    bool esArchivo = false;
    bool procesarInmediato = false;
    std::optional<qint64> startedAtMs;
    qint64 recordedBytes = 0;
    bool finalized = false;
    std::optional<int> totalTramos;
    std::optional<int> duracionGrabadaSeg;
    bool autoClosed = false;
    bool serverFinalized = false;
    QList<SessionAudioChunk> chunks;

    bool operator==(const SessionAudioManifest &) const = default;

    // Some tramo is not delivered yet.
    bool hasPendingChunks() const;
    const SessionAudioChunk *chunk(int indice) const;
    // Replaces the tramo of the same index in place, or adds it in index order.
    void upsertChunk(const SessionAudioChunk &chunk);

    // Strict reading: a value of the wrong JSON type (a fraction where an
    // integer belongs included) makes the whole manifest unreadable (none).
    static std::optional<SessionAudioManifest> fromJson(const QByteArray &text);
    // UTF-8 JSON indented by two spaces, keys in their fixed order, optional
    // keys left out when empty.
    QByteArray toJson() const;
};
