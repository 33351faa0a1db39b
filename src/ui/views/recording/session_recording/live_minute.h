#pragma once

#include "models/shared/turno_dto.h"

#include <QList>
#include <QString>

#include <optional>

// One row of the live transcript while recording: a tramo's time range and how
// far its transcription got. Replaced whole on every change.
struct LiveMinute {
    int indice = 0;
    QString rango;
    // "pendiente", "procesando", "transcripto", "silencio" or "fallido".
    QString estado;
    std::optional<QString> texto;
    // The server's turns, timed from the start of the tramo's own audio.
    QList<models::TurnoDto> turnos;
    // Where the tramo's audio starts in the session (its window opens 5 s
    // before its minute): what the turns' times count from.
    qint64 audioInicioMs = 0;
    // "fallido" because the upload queue gave the tramo up (the server never
    // had it), not because the server could not transcribe it.
    bool sinEnviar = false;

    bool isDone() const
    {
        return estado == QLatin1String("transcripto") || estado == QLatin1String("silencio") ||
               estado == QLatin1String("fallido");
    }
    bool isTranscribed() const
    {
        return estado == QLatin1String("transcripto") || estado == QLatin1String("silencio");
    }
    friend bool operator==(const LiveMinute &, const LiveMinute &) = default;
};
