#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One session an AI assistant's answer cites, with the label it shows and the
// range of turns it drew on.
class APP_EXPORT FuenteConsultaDto
{
public:
    struct Fields {
        QString sesionId;
        int numeroSesion = 0; // within the patient's history
        QString etiqueta;
        int fuente = 0; // the server's kind of source, not interpreted here
        std::optional<int> turnoDesde;
        std::optional<int> turnoHasta;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    FuenteConsultaDto() = default;
    explicit FuenteConsultaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `sesionId` or `numeroSesion` or `etiqueta` or `fuente` is missing or
    // null, or any value (nested records included) has the wrong kind.
    static FuenteConsultaDto fromJson(const core::Json &json);
    static FuenteConsultaDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &sesionId() const { return _f.sesionId; }
    int numeroSesion() const { return _f.numeroSesion; }
    const QString &etiqueta() const { return _f.etiqueta; }
    int fuente() const { return _f.fuente; }
    const std::optional<int> &turnoDesde() const { return _f.turnoDesde; }
    const std::optional<int> &turnoHasta() const { return _f.turnoHasta; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const FuenteConsultaDto &, const FuenteConsultaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const FuenteConsultaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
