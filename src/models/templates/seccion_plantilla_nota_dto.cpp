/*
 * Converts a name-and-description section to and from JSON, and derives its hash and text form
 * from the same two fields. Reading goes through the reader overload whichever way it is entered.
 */
#include "models/templates/seccion_plantilla_nota_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

SeccionPlantillaNotaDto SeccionPlantillaNotaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

SeccionPlantillaNotaDto SeccionPlantillaNotaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // Without a value the field becomes a null QString, which Qt compares equal to an empty one: a
    // section read without "nombre" equals one read with "".
    f.nombre = r.opt<QString>("nombre").value_or(QString());
    f.descripcion = r.opt<QString>("descripcion").value_or(QString());
    return SeccionPlantillaNotaDto(std::move(f));
}

core::Json SeccionPlantillaNotaDto::toJson() const
{
    core::JsonWriter w;
    w.put("nombre", _f.nombre)
        .put("descripcion", _f.descripcion);
    return w.json();
}

std::size_t SeccionPlantillaNotaDto::hash() const
{
    return RecordHash("SeccionPlantillaNotaDto")
        .add(_f.nombre)
        .add(_f.descripcion)
        .value();
}

QString SeccionPlantillaNotaDto::toString() const
{
    return RecordText("SeccionPlantillaNotaDto")
        .field("nombre", _f.nombre)
        .field("descripcion", _f.descripcion)
        .finish();
}

} // namespace models
