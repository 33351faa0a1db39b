/*
 * Converts one charged session between JSON and its value type, using the same four keys both
 * ways.
 */
#include "models/account/consumo_creditos_dto.h"

namespace models {

ConsumoCreditosDto ConsumoCreditosDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.pacienteNombre = r.opt<QString>("pacienteNombre").value_or(QString());
    // Stays unset when absent, unlike the other fields, which fall back to empty text or zero.
    f.fecha = r.optInstant("fecha");
    f.minutos = r.opt<int>("minutos").value_or(0);
    f.creditos = r.optReal("creditos", 0.0);
    return ConsumoCreditosDto(std::move(f));
}

core::Json ConsumoCreditosDto::toJson() const
{
    core::JsonWriter w;
    w.put("pacienteNombre", _f.pacienteNombre)
        .put("fecha", _f.fecha)
        .put("minutos", _f.minutos)
        .put("creditos", _f.creditos);
    return w.json();
}

} // namespace models
