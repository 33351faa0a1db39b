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

// One reasoning step published while a note is written.
//
// Its text form carries the reasoning about the session: never log it.
class APP_EXPORT RazonamientoPasoDto
{
public:
    struct Fields {
        int orden = 0;
        QString fase;
        QString texto;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    RazonamientoPasoDto() = default;
    explicit RazonamientoPasoDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when any value (nested records included) has
    // the wrong kind.
    static RazonamientoPasoDto fromJson(const core::Json &json);
    static RazonamientoPasoDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    int orden() const { return _f.orden; }
    const QString &fase() const { return _f.fase; }
    const QString &texto() const { return _f.texto; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const RazonamientoPasoDto &, const RazonamientoPasoDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const RazonamientoPasoDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
