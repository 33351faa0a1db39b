/*
 * Turns the note-template summary record into JSON, a hash and a text form, and builds it back
 * from JSON. Parsed JSON is wrapped in a reader first, so both ways in share the same field
 * reading. The two lists delegate each element to that element's own fromJson and toJson, so a
 * change to an element's keys is made in its class and not here.
 */
#include "models/templates/plantillas_nota_resumen_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

PlantillasNotaResumenDto PlantillasNotaResumenDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

PlantillasNotaResumenDto PlantillasNotaResumenDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.propias = r.list("propias", [](const core::JsonReader &item) { return PlantillaNotaDto::fromJson(item); });
    f.estandar = r.list("estandar", [](const core::JsonReader &item) { return PlantillaEstandarDto::fromJson(item); });
    // Falls back to the same "Soap" that a default-built Fields holds; toJson then writes it out,
    // so input without this key does not come back unchanged.
    f.predeterminada = r.opt<QString>("predeterminada").value_or(QStringLiteral("Soap"));
    return PlantillasNotaResumenDto(std::move(f));
}

core::Json PlantillasNotaResumenDto::toJson() const
{
    core::JsonWriter w;
    w.putList("propias", _f.propias, [](const PlantillaNotaDto &item) { return item.toJson(); })
        .putList("estandar", _f.estandar, [](const PlantillaEstandarDto &item) { return item.toJson(); })
        .put("predeterminada", _f.predeterminada);
    return w.json();
}

std::size_t PlantillasNotaResumenDto::hash() const
{
    return RecordHash("PlantillasNotaResumenDto")
        .add(_f.propias)
        .add(_f.estandar)
        .add(_f.predeterminada)
        .value();
}

QString PlantillasNotaResumenDto::toString() const
{
    return RecordText("PlantillasNotaResumenDto")
        .field("propias", _f.propias)
        .field("estandar", _f.estandar)
        .field("predeterminada", _f.predeterminada)
        .finish();
}

} // namespace models
