/*
 * Reads and writes the last credits purchase as JSON; the amount falls back to 0, while the date
 * may stay absent.
 */
#include "models/account/ultima_compra_creditos_dto.h"

namespace models {

UltimaCompraCreditosDto UltimaCompraCreditosDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.creditos = r.optReal("creditos", 0.0);
    f.fecha = r.optInstant("fecha");
    return UltimaCompraCreditosDto(std::move(f));
}

core::Json UltimaCompraCreditosDto::toJson() const
{
    core::JsonWriter w;
    w.put("creditos", _f.creditos).put("fecha", _f.fecha);
    return w.json();
}

} // namespace models
