/*
 * Declares an immutable-style value for one completed intake: it is built whole from Fields or
 * from JSON, and afterwards read through const accessors. Equality and hash both work on Fields,
 * which lets the record serve as a key in Qt's hashed containers.
 */
#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/pregunta_admision.h"
#include "models/shared/respuesta_pregunta_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// A completed intake: the form as it was when the patient answered it, the
// answers, and the appointment request it came with.
class APP_EXPORT RespuestaFormularioDto
{
public:
    struct Fields {
        QString id;
        QString formularioId;
        QString formularioNombre;
        QString pacienteId;
        QString reservationId;
        std::optional<QDateTime> creationTime; // UTC
        // Answers refer to these questions through preguntaId; nothing in this class checks that
        // each answer has its question.
        QList<PreguntaAdmision> preguntas;
        QList<RespuestaPreguntaDto> respuestas;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    RespuestaFormularioDto() = default;
    explicit RespuestaFormularioDto(Fields fields) : _f(std::move(fields)) {}

    static RespuestaFormularioDto fromJson(const core::Json &json);
    static RespuestaFormularioDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &formularioId() const { return _f.formularioId; }
    const QString &formularioNombre() const { return _f.formularioNombre; }
    const QString &pacienteId() const { return _f.pacienteId; }
    const QString &reservationId() const { return _f.reservationId; }
    const std::optional<QDateTime> &creationTime() const { return _f.creationTime; }
    const QList<PreguntaAdmision> &preguntas() const { return _f.preguntas; }
    const QList<RespuestaPreguntaDto> &respuestas() const { return _f.respuestas; }

    // The reference is valid only as long as the record. To change a value, copy the struct, edit
    // the copy and construct a new record from it.
    const Fields &fields() const { return _f; }

    friend bool operator==(const RespuestaFormularioDto &, const RespuestaFormularioDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

// Qt finds this overload by the argument's namespace. Being noexcept, it ends the program if
// hash() throws.
inline std::size_t qHash(const RespuestaFormularioDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
