/*
 * Reads, writes, hashes and prints a standard template record with its nested sections. The Json
 * overload wraps its argument in a reader and hands over to the other one, where the defaults are
 * applied.
 */
#include "models/templates/plantilla_estandar_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

PlantillaEstandarDto PlantillaEstandarDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

PlantillaEstandarDto PlantillaEstandarDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // An absent style becomes 0, which is the SOAP code in NoteStyleCatalog.
    f.estiloNota = r.opt<int>("estiloNota").value_or(0);
    // The one value here read with req, so a record without it throws instead of getting an empty
    // name.
    f.nombre = r.req<QString>("nombre");
    f.predeterminada = r.optBool("predeterminada", false);
    f.secciones = r.list("secciones", [](const core::JsonReader &item) { return SeccionPlantillaDto::fromJson(item); });
    return PlantillaEstandarDto(std::move(f));
}

core::Json PlantillaEstandarDto::toJson() const
{
    core::JsonWriter w;
    w.put("estiloNota", _f.estiloNota)
        .put("nombre", _f.nombre)
        .put("predeterminada", _f.predeterminada)
        .putList("secciones", _f.secciones, [](const SeccionPlantillaDto &item) { return item.toJson(); });
    return w.json();
}

// Takes in the four fields that equality compares; a field added to Fields belongs here too, or
// records differing only there will collide.
std::size_t PlantillaEstandarDto::hash() const
{
    return RecordHash("PlantillaEstandarDto")
        .add(_f.estiloNota)
        .add(_f.nombre)
        .add(_f.predeterminada)
        .add(_f.secciones)
        .value();
}

QString PlantillaEstandarDto::toString() const
{
    return RecordText("PlantillaEstandarDto")
        .field("estiloNota", _f.estiloNota)
        .field("nombre", _f.nombre)
        .field("predeterminada", _f.predeterminada)
        .field("secciones", _f.secciones)
        .finish();
}

} // namespace models
