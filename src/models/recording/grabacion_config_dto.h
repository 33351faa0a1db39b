#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QString>

#include <cstddef>
#include <utility>

namespace models {

// The segmentation the server announces when a recording starts. The recorder
// cuts its tramos by its own fixed plan; this record is read and carried only.
class APP_EXPORT GrabacionConfigDto
{
public:
    struct Fields {
        int tramoSegundos = 0;
        int solapamientoSegundos = 0;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    GrabacionConfigDto() = default;
    explicit GrabacionConfigDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when either key is missing or null, or a
    // value has the wrong kind.
    static GrabacionConfigDto fromJson(const core::Json &json);
    static GrabacionConfigDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    int tramoSegundos() const { return _f.tramoSegundos; }
    int solapamientoSegundos() const { return _f.solapamientoSegundos; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const GrabacionConfigDto &, const GrabacionConfigDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const GrabacionConfigDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
