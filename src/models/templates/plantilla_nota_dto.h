#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/templates/seccion_plantilla_nota_dto.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One of the therapist's own note templates.
class APP_EXPORT PlantillaNotaDto
{
public:
    struct Fields {
        QString id;
        QString nombre;
        std::optional<QString> cuandoUsarla;
        bool predeterminada = false;
        QList<SeccionPlantillaNotaDto> secciones;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    PlantillaNotaDto() = default;
    explicit PlantillaNotaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when a required value is missing or any value
    // (nested records included) has the wrong kind.
    static PlantillaNotaDto fromJson(const core::Json &json);
    static PlantillaNotaDto fromJson(const core::JsonReader &reader);
    // The keys of the reader, in its order; absent values as null.
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &nombre() const { return _f.nombre; }
    const std::optional<QString> &cuandoUsarla() const { return _f.cuandoUsarla; }
    bool predeterminada() const { return _f.predeterminada; }
    const QList<SeccionPlantillaNotaDto> &secciones() const { return _f.secciones; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const PlantillaNotaDto &, const PlantillaNotaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const PlantillaNotaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
