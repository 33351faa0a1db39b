#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/assistant/mensaje_consulta_dto.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One conversation with the AI assistant about a patient, with all its
// messages in the order the server keeps them. Without an id it has not been
// started yet: the next question starts it.
//
// Its text form carries the conversation: never log it.
class APP_EXPORT ConversacionDto
{
public:
    struct Fields {
        std::optional<QString> id;
        QString pacienteId;
        QString titulo;
        QString pacienteNombre;
        int totalSesiones = 0;
        int sesionesIndexadas = 0; // sessions the assistant can already read
        QList<MensajeConsultaDto> mensajes;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    ConversacionDto() = default;
    explicit ConversacionDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `pacienteNombre`, `totalSesiones` or
    // `sesionesIndexadas` is missing or null, or any value (messages
    // included) has the wrong kind.
    static ConversacionDto fromJson(const core::Json &json);
    static ConversacionDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const std::optional<QString> &id() const { return _f.id; }
    const QString &pacienteId() const { return _f.pacienteId; }
    const QString &titulo() const { return _f.titulo; }
    const QString &pacienteNombre() const { return _f.pacienteNombre; }
    int totalSesiones() const { return _f.totalSesiones; }
    int sesionesIndexadas() const { return _f.sesionesIndexadas; }
    const QList<MensajeConsultaDto> &mensajes() const { return _f.mensajes; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const ConversacionDto &, const ConversacionDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const ConversacionDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
