#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/record_codes.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One speaker turn of a transcript: its number, who spoke, when and what was
// said. Notes cite turns by `orden`.
//
// Its text form carries what was said: never log it.
class APP_EXPORT TurnoDto
{
public:
    struct Fields {
        int orden = 0;
        RolTurno rol = RolTurno::terapeuta;
        std::optional<RolTurno> rolIa;
        bool rolCorregido = false;
        QString hablante; // the transcriber's speaker label, e.g. "h0"
        qint64 inicioMs = 0;
        qint64 finMs = 0;
        QString texto;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    TurnoDto() = default;
    explicit TurnoDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `orden`, `rol`, `hablante`, `inicioMs`,
    // `finMs` or `texto` is missing or null, or any value has the wrong kind.
    static TurnoDto fromJson(const core::Json &json);
    static TurnoDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    int orden() const { return _f.orden; }
    RolTurno rol() const { return _f.rol; }
    const std::optional<RolTurno> &rolIa() const { return _f.rolIa; }
    bool rolCorregido() const { return _f.rolCorregido; }
    const QString &hablante() const { return _f.hablante; }
    qint64 inicioMs() const { return _f.inicioMs; }
    qint64 finMs() const { return _f.finMs; }
    const QString &texto() const { return _f.texto; }

    const Fields &fields() const { return _f; }

    // Neither therapist nor patient: shown per distinct `hablante`.
    bool isUnassigned() const { return !isRolAsignado(_f.rol); }

    // Copies with exactly one field replaced; the live transcript renumbers
    // the turns of successive tramos and shifts them onto the recording's clock.
    TurnoDto withOrden(int value) const { return replaced(&Fields::orden, value); }
    TurnoDto withRol(RolTurno value) const { return replaced(&Fields::rol, value); }
    TurnoDto withRolIa(std::optional<RolTurno> value) const { return replaced(&Fields::rolIa, value); }
    TurnoDto withRolCorregido(bool value) const { return replaced(&Fields::rolCorregido, value); }
    TurnoDto withHablante(QString value) const { return replaced(&Fields::hablante, std::move(value)); }
    TurnoDto withInicioMs(qint64 value) const { return replaced(&Fields::inicioMs, value); }
    TurnoDto withFinMs(qint64 value) const { return replaced(&Fields::finMs, value); }
    TurnoDto withTexto(QString value) const { return replaced(&Fields::texto, std::move(value)); }

    friend bool operator==(const TurnoDto &, const TurnoDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    template <class M, class V>
    TurnoDto replaced(M Fields::*member, V &&value) const
    {
        Fields f = _f;
        f.*member = std::forward<V>(value);
        return TurnoDto(std::move(f));
    }

    Fields _f;
};

inline std::size_t qHash(const TurnoDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
