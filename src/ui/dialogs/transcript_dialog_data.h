#pragma once

#include "models/notes/correccion_dto.h"
#include "models/shared/turno_dto.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// What the transcript excerpt dialog shows: the cited turns with their
// context, which of them are cited, the names, the speaker corrections and
// whether to offer "Ver en la transcripción".
struct TranscriptExcerptData {
    QList<models::TurnoDto> turnos;
    QSet<int> resaltados;
    std::optional<QString> nombreTerapeuta;
    std::optional<QString> nombrePaciente;
    QList<models::CorreccionDto> correcciones;
    std::function<void(const QString &correccionId)> onRevertir;
    bool mostrarIrATranscripcion = true;
};

// What the quote picker searches: the whole transcript and the names.
struct TranscriptQuotePickerData {
    QList<models::TurnoDto> turnos;
    std::optional<QString> nombreTerapeuta;
    std::optional<QString> nombrePaciente;
};

Q_DECLARE_METATYPE(TranscriptExcerptData)
Q_DECLARE_METATYPE(TranscriptQuotePickerData)
