/*
 * A small value record of two amounts, filled as a whole from Fields or from JSON, then read
 * through accessors and compared by value.
 */
#pragma once

#include "app_export.h"
#include "core/json.h"

#include <utility>

namespace models {

// The cheapest credits pack on offer.
class APP_EXPORT PackDesdeDto
{
public:
    // Gathers the values before the record is built; the zeros match the fallbacks in fromJson.
    struct Fields {
        double creditos = 0.0;
        double precio = 0.0;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    PackDesdeDto() = default;
    explicit PackDesdeDto(Fields fields) : _f(std::move(fields)) {}

    static PackDesdeDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    double creditos() const { return _f.creditos; }
    double precio() const { return _f.precio; }
    const Fields &fields() const { return _f; }

    friend bool operator==(const PackDesdeDto &, const PackDesdeDto &) = default;

private:
    Fields _f;
};

} // namespace models
