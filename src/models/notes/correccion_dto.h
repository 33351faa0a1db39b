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

// An automatic speaker correction of one transcript turn, and whether it was
// applied or reverted.
//
// Its text form may carry what was said: never log it.
class APP_EXPORT CorreccionDto
{
public:
    struct Fields {
        QString id; // used to revert it
        int turnoOrden = 0;
        int problema = 0; // the server's code, never labelled here
        int rolOriginal = 0; // 1 therapist, 2 patient
        std::optional<int> rolPropuesto;
        double confianza = 0;
        bool aplicada = false;
        bool revertida = false;
        std::optional<QString> textoOriginal;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    CorreccionDto() = default;
    explicit CorreccionDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `id` or `turnoOrden` is missing or
    // null, or any value (nested records included) has the wrong kind.
    static CorreccionDto fromJson(const core::Json &json);
    static CorreccionDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    int turnoOrden() const { return _f.turnoOrden; }
    int problema() const { return _f.problema; }
    int rolOriginal() const { return _f.rolOriginal; }
    const std::optional<int> &rolPropuesto() const { return _f.rolPropuesto; }
    double confianza() const { return _f.confianza; }
    bool aplicada() const { return _f.aplicada; }
    bool revertida() const { return _f.revertida; }
    const std::optional<QString> &textoOriginal() const { return _f.textoOriginal; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const CorreccionDto &, const CorreccionDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const CorreccionDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
