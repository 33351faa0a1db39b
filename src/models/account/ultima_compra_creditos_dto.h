/*
 * A value record pairing a credits amount with an optional moment, filled as a whole from Fields
 * or JSON.
 */
#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>

#include <optional>
#include <utility>

namespace models {

// The therapist's last credits purchase.
class APP_EXPORT UltimaCompraCreditosDto
{
public:
    struct Fields {
        double creditos = 0.0;
        // Empty means no date is known, so test it before dereferencing.
        std::optional<QDateTime> fecha;

        // QDateTime compares moments, so the same instant expressed in two time zones counts as
        // equal.
        friend bool operator==(const Fields &, const Fields &) = default;
    };

    UltimaCompraCreditosDto() = default;
    explicit UltimaCompraCreditosDto(Fields fields) : _f(std::move(fields)) {}

    static UltimaCompraCreditosDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    double creditos() const { return _f.creditos; }
    const std::optional<QDateTime> &fecha() const { return _f.fecha; }
    const Fields &fields() const { return _f; }

    friend bool operator==(const UltimaCompraCreditosDto &, const UltimaCompraCreditosDto &) = default;

private:
    Fields _f;
};

} // namespace models
