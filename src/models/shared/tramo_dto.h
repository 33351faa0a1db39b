#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/record_codes.h"
#include "models/shared/turno_dto.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// The transcript of one uploaded audio segment ("tramo"). Segment uploads
// answer with one, and so does a 409 for a tramo the server already holds.
//
// Its text form carries what was said: never log it.
class APP_EXPORT TramoDto
{
public:
    struct Fields {
        int indice = 0; // from 0
        EstadoTramo estado = EstadoTramo::pendiente;
        std::optional<QString> texto;
        int inicioSeg = 0;
        int finSeg = 0;
        QList<TurnoDto> turnos;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    TramoDto() = default;
    explicit TramoDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `indice`, `estado`, `inicioSeg` or
    // `finSeg` is missing or null, a value has the wrong kind, or one turn
    // cannot be read.
    static TramoDto fromJson(const core::Json &json);
    static TramoDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    int indice() const { return _f.indice; }
    EstadoTramo estado() const { return _f.estado; }
    const std::optional<QString> &texto() const { return _f.texto; }
    int inicioSeg() const { return _f.inicioSeg; }
    int finSeg() const { return _f.finSeg; }
    const QList<TurnoDto> &turnos() const { return _f.turnos; }

    const Fields &fields() const { return _f; }

    // Transcribed or silent: the upload queue need not send this tramo again.
    bool isSafeOnServer() const { return isTramoSafeOnServer(_f.estado); }

    friend bool operator==(const TramoDto &, const TramoDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const TramoDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
