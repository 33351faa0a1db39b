#pragma once

#include "models/recording/modo_sesion.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace models {

// What the start-session dialog answers: how to record and for whom. A manual
// start always records from the microphone, without a WAV file, and uploads
// as it goes.
struct StartSessionResult {
    ModoSesion modo = ModoSesion::microfono;
    QString pacienteId;
    QString pacienteNombre;
    std::optional<QString> wavPath;
    bool procesarInmediato = false;

    friend bool operator==(const StartSessionResult &, const StartSessionResult &) = default;
};

} // namespace models

Q_DECLARE_METATYPE(models::StartSessionResult)
