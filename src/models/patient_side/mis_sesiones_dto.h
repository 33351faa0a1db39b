#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/patient_side/mis_sesion_horario_dto.h"

#include <QList>

#include <utility>

namespace models {

// The signed-in patient's appointments, as the server splits them at its own
// "now": upcoming and past, each in the server's order.
class APP_EXPORT MisSesionesDto
{
public:
    MisSesionesDto() = default;
    MisSesionesDto(QList<MisSesionHorarioDto> proximas, QList<MisSesionHorarioDto> pasadas)
        : _proximas(std::move(proximas)), _pasadas(std::move(pasadas))
    {
    }

    // A missing or null list is empty; an element that is not an object or
    // cannot be read fails the whole read.
    static MisSesionesDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QList<MisSesionHorarioDto> &proximas() const { return _proximas; }
    const QList<MisSesionHorarioDto> &pasadas() const { return _pasadas; }

    friend bool operator==(const MisSesionesDto &, const MisSesionesDto &) = default;

private:
    QList<MisSesionHorarioDto> _proximas;
    QList<MisSesionHorarioDto> _pasadas;
};

} // namespace models
