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

// One section of the note template a note follows: code, title and what the
// section should hold.
class APP_EXPORT SeccionPlantillaDto
{
public:
    struct Fields {
        QString codigo;
        QString titulo;
        QString descripcion;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    SeccionPlantillaDto() = default;
    explicit SeccionPlantillaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when any value (nested records included) has
    // the wrong kind.
    static SeccionPlantillaDto fromJson(const core::Json &json);
    static SeccionPlantillaDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &codigo() const { return _f.codigo; }
    const QString &titulo() const { return _f.titulo; }
    const QString &descripcion() const { return _f.descripcion; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const SeccionPlantillaDto &, const SeccionPlantillaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const SeccionPlantillaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
