#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/templates/plantilla_estandar_dto.h"
#include "models/templates/plantilla_nota_dto.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// Everything the service knows about the therapist's note templates.
class APP_EXPORT PlantillasNotaResumenDto
{
public:
    struct Fields {
        QList<PlantillaNotaDto> propias;
        QList<PlantillaEstandarDto> estandar;
        QString predeterminada = QStringLiteral("Soap");

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    PlantillasNotaResumenDto() = default;
    explicit PlantillasNotaResumenDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when a required value is missing or any value
    // (nested records included) has the wrong kind.
    static PlantillasNotaResumenDto fromJson(const core::Json &json);
    static PlantillasNotaResumenDto fromJson(const core::JsonReader &reader);
    // The keys of the reader, in its order; absent values as null.
    core::Json toJson() const;

    const QList<PlantillaNotaDto> &propias() const { return _f.propias; }
    const QList<PlantillaEstandarDto> &estandar() const { return _f.estandar; }
    const QString &predeterminada() const { return _f.predeterminada; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const PlantillasNotaResumenDto &, const PlantillasNotaResumenDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const PlantillasNotaResumenDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
