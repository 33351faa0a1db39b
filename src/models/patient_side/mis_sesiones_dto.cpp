#include "models/patient_side/mis_sesiones_dto.h"

namespace models {

MisSesionesDto MisSesionesDto::fromJson(const core::JsonReader &r)
{
    const auto read = [](const core::JsonReader &item) { return MisSesionHorarioDto::fromJson(item); };
    return MisSesionesDto(r.list("proximas", read), r.list("pasadas", read));
}

core::Json MisSesionesDto::toJson() const
{
    core::Json proximas = core::Json::array();
    for (const MisSesionHorarioDto &item : _proximas)
        proximas.push_back(item.toJson());
    core::Json pasadas = core::Json::array();
    for (const MisSesionHorarioDto &item : _pasadas)
        pasadas.push_back(item.toJson());
    core::Json out = core::Json::object();
    out["proximas"] = std::move(proximas);
    out["pasadas"] = std::move(pasadas);
    return out;
}

} // namespace models
