#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <utility>

namespace models {

// One of the signed-in patient's appointments as their own list carries it:
// when (UTC instants), with whom, its state and whether it is online.
class APP_EXPORT MisSesionHorarioDto
{
public:
    struct Fields {
        QDateTime inicioUtc;
        QDateTime finUtc;
        QString terapeutaNombre;
        // 2 and 4 are confirmed; anything else waits for the therapist.
        int estado = 0;
        // 1 online, anything else in person.
        int modalidad = 0;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    MisSesionHorarioDto() = default;
    explicit MisSesionHorarioDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when either instant is missing, null or
    // unreadable, or a value has the wrong kind; numbers are truncated.
    static MisSesionHorarioDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QDateTime &inicioUtc() const { return _f.inicioUtc; }
    const QDateTime &finUtc() const { return _f.finUtc; }
    const QString &terapeutaNombre() const { return _f.terapeutaNombre; }
    int estado() const { return _f.estado; }
    int modalidad() const { return _f.modalidad; }

    bool isConfirmed() const { return _f.estado == 2 || _f.estado == 4; }
    bool isOnline() const { return _f.modalidad == 1; }
    // The first word of the trimmed name; empty for a blank name.
    QString terapeutaPrimerNombre() const;

    friend bool operator==(const MisSesionHorarioDto &, const MisSesionHorarioDto &) = default;

private:
    Fields _f;
};

} // namespace models
