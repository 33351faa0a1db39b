#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/templates/marco_estandar_dto.h"
#include "models/templates/marco_terapeutico_dto.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// The therapist's own frameworks and the service's standard ones.
class APP_EXPORT MarcosTerapeuticosResumenDto
{
public:
    struct Fields {
        QList<MarcoTerapeuticoDto> propios;
        QList<MarcoEstandarDto> estandar;
        QString predeterminado = QStringLiteral("Integrativo");

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    MarcosTerapeuticosResumenDto() = default;
    explicit MarcosTerapeuticosResumenDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when a required value is missing or any value
    // (nested records included) has the wrong kind.
    static MarcosTerapeuticosResumenDto fromJson(const core::Json &json);
    static MarcosTerapeuticosResumenDto fromJson(const core::JsonReader &reader);
    // The keys of the reader, in its order; absent values as null.
    core::Json toJson() const;

    const QList<MarcoTerapeuticoDto> &propios() const { return _f.propios; }
    const QList<MarcoEstandarDto> &estandar() const { return _f.estandar; }
    const QString &predeterminado() const { return _f.predeterminado; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const MarcosTerapeuticosResumenDto &, const MarcosTerapeuticosResumenDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const MarcosTerapeuticosResumenDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
