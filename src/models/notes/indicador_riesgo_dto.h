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

// A risk indicator of a note: kind, description, the words that show it and
// where, and its severity ("alta", "media" or "baja"; "media" when the server
// sends none).
//
// Its text form carries the session's words: never log it.
class APP_EXPORT IndicadorRiesgoDto
{
public:
    struct Fields {
        QString tipo; // lower-case code, e.g. "ideacion_suicida"
        QString descripcion;
        QString cita;
        std::optional<int> turnoOrden;
        std::optional<int> inicioMs; // position in the session audio
        QString severidad = QStringLiteral("media");

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    IndicadorRiesgoDto() = default;
    explicit IndicadorRiesgoDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when any value (nested records included) has
    // the wrong kind.
    static IndicadorRiesgoDto fromJson(const core::Json &json);
    static IndicadorRiesgoDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &tipo() const { return _f.tipo; }
    const QString &descripcion() const { return _f.descripcion; }
    const QString &cita() const { return _f.cita; }
    const std::optional<int> &turnoOrden() const { return _f.turnoOrden; }
    const std::optional<int> &inicioMs() const { return _f.inicioMs; }
    const QString &severidad() const { return _f.severidad; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const IndicadorRiesgoDto &, const IndicadorRiesgoDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const IndicadorRiesgoDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
