/*
 * Converts a standard framework between JSON and an immutable record, and derives its hash and
 * text form. Only the name is required; the other values fall back to defaults while being read.
 * The picker state turns such records into options and matches them by `enfoqueTerapeutico`.
 */
#include "models/templates/marco_estandar_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

MarcoEstandarDto MarcoEstandarDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

MarcoEstandarDto MarcoEstandarDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // An absent approach becomes 0 and can no longer be told from a 0 that was sent; toJson() then
    // writes 0.
    f.enfoqueTerapeutico = r.opt<int>("enfoqueTerapeutico").value_or(0);
    f.nombre = r.req<QString>("nombre");
    // Null and missing both become an empty string, so callers need no optional handling, but
    // writing the record back gives an empty string rather than the original null.
    f.resumen = r.opt<QString>("resumen").value_or(QString());
    f.instrucciones = r.opt<QString>("instrucciones").value_or(QString());
    f.predeterminado = r.optBool("predeterminado", false);
    return MarcoEstandarDto(std::move(f));
}

core::Json MarcoEstandarDto::toJson() const
{
    core::JsonWriter w;
    w.put("enfoqueTerapeutico", _f.enfoqueTerapeutico)
        .put("nombre", _f.nombre)
        .put("resumen", _f.resumen)
        .put("instrucciones", _f.instrucciones)
        .put("predeterminado", _f.predeterminado);
    return w.json();
}

std::size_t MarcoEstandarDto::hash() const
{
    // Must use no state that operator== ignores, or equal records could land in different hash
    // buckets.
    return RecordHash("MarcoEstandarDto")
        .add(_f.enfoqueTerapeutico)
        .add(_f.nombre)
        .add(_f.resumen)
        .add(_f.instrucciones)
        .add(_f.predeterminado)
        .value();
}

QString MarcoEstandarDto::toString() const
{
    return RecordText("MarcoEstandarDto")
        .field("enfoqueTerapeutico", _f.enfoqueTerapeutico)
        .field("nombre", _f.nombre)
        .field("resumen", _f.resumen)
        .field("instrucciones", _f.instrucciones)
        .field("predeterminado", _f.predeterminado)
        .finish();
}

} // namespace models
