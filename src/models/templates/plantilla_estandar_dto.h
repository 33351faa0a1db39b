#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/templates/seccion_plantilla_dto.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// A standard note template of the service, one per note style.
class APP_EXPORT PlantillaEstandarDto
{
public:
    struct Fields {
        int estiloNota = 0;
        QString nombre;
        bool predeterminada = false;
        QList<SeccionPlantillaDto> secciones;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    PlantillaEstandarDto() = default;
    explicit PlantillaEstandarDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when a required value is missing or any value
    // (nested records included) has the wrong kind.
    static PlantillaEstandarDto fromJson(const core::Json &json);
    static PlantillaEstandarDto fromJson(const core::JsonReader &reader);
    // The keys of the reader, in its order; absent values as null.
    core::Json toJson() const;

    int estiloNota() const { return _f.estiloNota; }
    const QString &nombre() const { return _f.nombre; }
    bool predeterminada() const { return _f.predeterminada; }
    const QList<SeccionPlantillaDto> &secciones() const { return _f.secciones; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const PlantillaEstandarDto &, const PlantillaEstandarDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const PlantillaEstandarDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
