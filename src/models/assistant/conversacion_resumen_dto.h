#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One entry of the AI assistant's conversation history.
class APP_EXPORT ConversacionResumenDto
{
public:
    struct Fields {
        QString id;
        QString pacienteId;
        QString pacienteNombre;
        QString titulo; // may be empty: the history then shows "Chat"
        int preguntas = 0;
        QDateTime ultimaActividadEn;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    ConversacionResumenDto() = default;
    explicit ConversacionResumenDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when any key is missing, null or of the
    // wrong kind, or when `ultimaActividadEn` is not an ISO-8601 instant.
    static ConversacionResumenDto fromJson(const core::Json &json);
    static ConversacionResumenDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    // A copy with the given values replaced.
    ConversacionResumenDto copyWith(std::optional<QString> titulo = std::nullopt,
                                    std::optional<int> preguntas = std::nullopt,
                                    std::optional<QDateTime> ultimaActividadEn = std::nullopt) const;

    const QString &id() const { return _f.id; }
    const QString &pacienteId() const { return _f.pacienteId; }
    const QString &pacienteNombre() const { return _f.pacienteNombre; }
    const QString &titulo() const { return _f.titulo; }
    int preguntas() const { return _f.preguntas; }
    const QDateTime &ultimaActividadEn() const { return _f.ultimaActividadEn; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const ConversacionResumenDto &, const ConversacionResumenDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const ConversacionResumenDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
