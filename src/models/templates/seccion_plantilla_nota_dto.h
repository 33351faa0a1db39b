#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One section of an own note template: its heading and what the note writer
// must put in it. Its place in the list is its place in the note.
class APP_EXPORT SeccionPlantillaNotaDto
{
public:
    struct Fields {
        QString nombre;
        QString descripcion;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    SeccionPlantillaNotaDto() = default;
    explicit SeccionPlantillaNotaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when a required value is missing or any value
    // (nested records included) has the wrong kind.
    static SeccionPlantillaNotaDto fromJson(const core::Json &json);
    static SeccionPlantillaNotaDto fromJson(const core::JsonReader &reader);
    // The keys of the reader, in its order; absent values as null.
    core::Json toJson() const;

    const QString &nombre() const { return _f.nombre; }
    const QString &descripcion() const { return _f.descripcion; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const SeccionPlantillaNotaDto &, const SeccionPlantillaNotaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const SeccionPlantillaNotaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
