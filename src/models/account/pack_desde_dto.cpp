/*
 * Reads and writes the pack as a JSON object with two numbers, each given 0 as its fallback on
 * reading.
 */
#include "models/account/pack_desde_dto.h"

namespace models {

PackDesdeDto PackDesdeDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.creditos = r.optReal("creditos", 0.0);
    f.precio = r.optReal("precio", 0.0);
    return PackDesdeDto(std::move(f));
}

core::Json PackDesdeDto::toJson() const
{
    core::JsonWriter w;
    w.put("creditos", _f.creditos).put("precio", _f.precio);
    return w.json();
}

} // namespace models
