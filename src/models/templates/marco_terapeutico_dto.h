#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One of the therapist's own therapeutic frameworks: a name and free
// writing instructions for the note writer.
class APP_EXPORT MarcoTerapeuticoDto
{
public:
    struct Fields {
        QString id;
        QString nombre;
        QString instrucciones;
        bool predeterminado = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    MarcoTerapeuticoDto() = default;
    explicit MarcoTerapeuticoDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when a required value is missing or any value
    // (nested records included) has the wrong kind.
    static MarcoTerapeuticoDto fromJson(const core::Json &json);
    static MarcoTerapeuticoDto fromJson(const core::JsonReader &reader);
    // The keys of the reader, in its order; absent values as null.
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &nombre() const { return _f.nombre; }
    const QString &instrucciones() const { return _f.instrucciones; }
    bool predeterminado() const { return _f.predeterminado; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const MarcoTerapeuticoDto &, const MarcoTerapeuticoDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const MarcoTerapeuticoDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
