#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// A standard therapeutic framework of the service, by its approach index.
class APP_EXPORT MarcoEstandarDto
{
public:
    struct Fields {
        int enfoqueTerapeutico = 0;
        QString nombre;
        QString resumen;
        QString instrucciones;
        bool predeterminado = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    MarcoEstandarDto() = default;
    explicit MarcoEstandarDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when a required value is missing or any value
    // (nested records included) has the wrong kind.
    static MarcoEstandarDto fromJson(const core::Json &json);
    static MarcoEstandarDto fromJson(const core::JsonReader &reader);
    // The keys of the reader, in its order; absent values as null.
    core::Json toJson() const;

    int enfoqueTerapeutico() const { return _f.enfoqueTerapeutico; }
    const QString &nombre() const { return _f.nombre; }
    const QString &resumen() const { return _f.resumen; }
    const QString &instrucciones() const { return _f.instrucciones; }
    bool predeterminado() const { return _f.predeterminado; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const MarcoEstandarDto &, const MarcoEstandarDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const MarcoEstandarDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
