/*
 * Reads and writes the page address as a one-key JSON object; a missing `url` becomes an empty
 * string.
 */
#include "models/account/codigo_acceso_web_dto.h"

namespace models {

CodigoAccesoWebDto CodigoAccesoWebDto::fromJson(const core::JsonReader &r)
{
    return CodigoAccesoWebDto(r.opt<QString>("url").value_or(QString()));
}

core::Json CodigoAccesoWebDto::toJson() const
{
    core::JsonWriter w;
    w.put("url", _url);
    return w.json();
}

} // namespace models
