#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/tramo_dto.h"
#include "models/shared/turno_dto.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <utility>

namespace models {

// The whole transcript of a session: its full text, the tramos' transcripts
// and the speaker turns of the whole session in order.
//
// Its text form carries what was said: never log it.
class APP_EXPORT TranscripcionDto
{
public:
    struct Fields {
        int estado = 0; // the server's own state of the transcript; nothing here interprets it
        QString textoCompleto;
        QList<TramoDto> tramos;
        QList<TurnoDto> turnos;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    TranscripcionDto() = default;
    explicit TranscripcionDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `estado` is missing or null, a value has
    // the wrong kind, or one tramo or turn cannot be read.
    static TranscripcionDto fromJson(const core::Json &json);
    static TranscripcionDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    int estado() const { return _f.estado; }
    const QString &textoCompleto() const { return _f.textoCompleto; }
    const QList<TramoDto> &tramos() const { return _f.tramos; }
    const QList<TurnoDto> &turnos() const { return _f.turnos; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const TranscripcionDto &, const TranscripcionDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const TranscripcionDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
