#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/assistant/fuente_consulta_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One question or answer of a conversation with the AI assistant about a
// patient. The notes hub delivers finished answers in this form too.
//
// Its text form carries the conversation: never log it.
class APP_EXPORT MensajeConsultaDto
{
public:
    struct Fields {
        QString id;
        QString conversacionId;
        int rol = 0; // 1 the assistant's answer, else the therapist's question
        QString texto;
        int estado = 0; // 0 being generated, 2 failed, else finished
        QList<FuenteConsultaDto> fuentes;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    MensajeConsultaDto() = default;
    explicit MensajeConsultaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `id` or `rol` or `texto` or `estado` is missing or
    // null, or any value (nested records included) has the wrong kind.
    static MensajeConsultaDto fromJson(const core::Json &json);
    static MensajeConsultaDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &conversacionId() const { return _f.conversacionId; }
    int rol() const { return _f.rol; }
    const QString &texto() const { return _f.texto; }
    int estado() const { return _f.estado; }
    const QList<FuenteConsultaDto> &fuentes() const { return _f.fuentes; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const MensajeConsultaDto &, const MensajeConsultaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const MensajeConsultaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
