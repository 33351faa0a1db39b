/*
 * Reads a template section of three text values from JSON and writes it back under the same keys,
 * with a hash and a text form beside it. The overload taking parsed JSON only wraps it in a reader
 * and hands over to the other one.
 */
#include "models/templates/seccion_plantilla_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

SeccionPlantillaDto SeccionPlantillaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

SeccionPlantillaDto SeccionPlantillaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.codigo = r.str("codigo");
    f.titulo = r.str("titulo");
    f.descripcion = r.str("descripcion");
    return SeccionPlantillaDto(std::move(f));
}

core::Json SeccionPlantillaDto::toJson() const
{
    core::JsonWriter w;
    w.put("codigo", _f.codigo)
        .put("titulo", _f.titulo)
        .put("descripcion", _f.descripcion);
    return w.json();
}

// Covers the same three fields that the defaulted equality compares, so equal records get equal
// hashes, as QHash and QSet need.
std::size_t SeccionPlantillaDto::hash() const
{
    return RecordHash("SeccionPlantillaDto")
        .add(_f.codigo)
        .add(_f.titulo)
        .add(_f.descripcion)
        .value();
}

QString SeccionPlantillaDto::toString() const
{
    return RecordText("SeccionPlantillaDto")
        .field("codigo", _f.codigo)
        .field("titulo", _f.titulo)
        .field("descripcion", _f.descripcion)
        .finish();
}

} // namespace models
