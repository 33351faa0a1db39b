#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace models {

// One recorded session charged to the therapist's credits.
class APP_EXPORT ConsumoCreditosDto
{
public:
    struct Fields {
        QString pacienteNombre;
        std::optional<QDateTime> fecha;
        int minutos = 0;
        double creditos = 0.0;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    ConsumoCreditosDto() = default;
    explicit ConsumoCreditosDto(Fields fields) : _f(std::move(fields)) {}

    // A value of the wrong kind, or a `fecha` that is not a date, throws
    // core::JsonTypeError.
    static ConsumoCreditosDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &pacienteNombre() const { return _f.pacienteNombre; }
    const std::optional<QDateTime> &fecha() const { return _f.fecha; }
    int minutos() const { return _f.minutos; }
    double creditos() const { return _f.creditos; }
    const Fields &fields() const { return _f; }

    template <class M, class V>
    ConsumoCreditosDto with(M Fields::*member, V &&value) const
    {
        Fields f = _f;
        f.*member = std::forward<V>(value);
        return ConsumoCreditosDto(std::move(f));
    }

    friend bool operator==(const ConsumoCreditosDto &, const ConsumoCreditosDto &) = default;

private:
    Fields _f;
};

} // namespace models
