/*
 * Reads, writes, hashes and prints a template record that is identified by its own id and carries
 * nested sections. Parsing goes through the JsonReader overload, and an exception from a required
 * value leaves no partly filled record behind, since the record is built only after the last field
 * is read.
 */
#include "models/templates/plantilla_nota_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

PlantillaNotaDto PlantillaNotaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

PlantillaNotaDto PlantillaNotaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.id = r.req<QString>("id");
    f.nombre = r.req<QString>("nombre");
    // Kept optional without a default, so an absent text stays distinct from an empty one and is
    // written back as null.
    f.cuandoUsarla = r.opt<QString>("cuandoUsarla");
    f.predeterminada = r.optBool("predeterminada", false);
    f.secciones = r.list("secciones", [](const core::JsonReader &item) { return SeccionPlantillaNotaDto::fromJson(item); });
    return PlantillaNotaDto(std::move(f));
}

core::Json PlantillaNotaDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("nombre", _f.nombre)
        .put("cuandoUsarla", _f.cuandoUsarla)
        .put("predeterminada", _f.predeterminada)
        .putList("secciones", _f.secciones, [](const SeccionPlantillaNotaDto &item) { return item.toJson(); });
    return w.json();
}

// Follows the five fields of operator==, id included, so two templates with the same content but
// different ids are unequal.
std::size_t PlantillaNotaDto::hash() const
{
    return RecordHash("PlantillaNotaDto")
        .add(_f.id)
        .add(_f.nombre)
        .add(_f.cuandoUsarla)
        .add(_f.predeterminada)
        .add(_f.secciones)
        .value();
}

QString PlantillaNotaDto::toString() const
{
    return RecordText("PlantillaNotaDto")
        .field("id", _f.id)
        .field("nombre", _f.nombre)
        .field("cuandoUsarla", _f.cuandoUsarla)
        .field("predeterminada", _f.predeterminada)
        .field("secciones", _f.secciones)
        .finish();
}

} // namespace models
