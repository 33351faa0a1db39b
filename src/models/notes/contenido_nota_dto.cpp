/*
 * Converts the content of a clinical note between JSON and a value record, and gives that record
 * its hash and text form. Reading collects the values in a Fields, which is then moved into a
 * record with no setters. Nested records convert themselves, one list item at a time. The
 * defaulted equality picks up a new field by itself, but fromJson, toJson, hash and toString each
 * list the fields by hand and must be extended together.
 */
#include "models/notes/contenido_nota_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

// Wraps the value in a reader and hands over to the overload below, so both entry points share one
// set of rules.
ContenidoNotaDto ContenidoNotaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

ContenidoNotaDto ContenidoNotaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // Items arrive as readers, so the nested record uses its own reader overload; a wrong kind
    // inside an item makes the whole read throw.
    f.secciones = r.list("secciones", [](const core::JsonReader &item) { return SeccionNotaDto::fromJson(item); });
    f.resumen = r.str("resumen");
    f.titulo = r.str("titulo");
    f.recordatorio = r.str("recordatorio");
    f.temasClave = r.stringList("temasClave");
    f.hipotesisClinicas = r.list("hipotesisClinicas", [](const core::JsonReader &item) { return HipotesisDto::fromJson(item); });
    f.indicadoresRiesgo = r.list("indicadoresRiesgo", [](const core::JsonReader &item) { return IndicadorRiesgoDto::fromJson(item); });
    f.evitacionesYContradicciones = r.stringList("evitacionesYContradicciones");
    f.planYTareas = r.stringList("planYTareas");
    f.hitos = r.stringList("hitos");
    f.notasTerapeuta = r.list("notasTerapeuta", [](const core::JsonReader &item) { return NotaTerapeutaDto::fromJson(item); });
    return ContenidoNotaDto(std::move(f));
}

core::Json ContenidoNotaDto::toJson() const
{
    // The keys must match those in fromJson letter for letter, or a note written here would not
    // read back the same.
    core::JsonWriter w;
    w.putList("secciones", _f.secciones, [](const SeccionNotaDto &item) { return item.toJson(); })
        .put("resumen", _f.resumen)
        .put("titulo", _f.titulo)
        .put("recordatorio", _f.recordatorio)
        .put("temasClave", _f.temasClave)
        .putList("hipotesisClinicas", _f.hipotesisClinicas, [](const HipotesisDto &item) { return item.toJson(); })
        .putList("indicadoresRiesgo", _f.indicadoresRiesgo, [](const IndicadorRiesgoDto &item) { return item.toJson(); })
        .put("evitacionesYContradicciones", _f.evitacionesYContradicciones)
        .put("planYTareas", _f.planYTareas)
        .put("hitos", _f.hitos)
        .putList("notasTerapeuta", _f.notasTerapeuta, [](const NotaTerapeutaDto &item) { return item.toJson(); });
    return w.json();
}

// Covers the same fields that equality compares. Leaving one out would only cause more collisions,
// but adding something that equality ignores would let equal notes hash differently.
std::size_t ContenidoNotaDto::hash() const
{
    return RecordHash("ContenidoNotaDto")
        .add(_f.secciones)
        .add(_f.resumen)
        .add(_f.titulo)
        .add(_f.recordatorio)
        .add(_f.temasClave)
        .add(_f.hipotesisClinicas)
        .add(_f.indicadoresRiesgo)
        .add(_f.evitacionesYContradicciones)
        .add(_f.planYTareas)
        .add(_f.hitos)
        .add(_f.notasTerapeuta)
        .value();
}

QString ContenidoNotaDto::toString() const
{
    return RecordText("ContenidoNotaDto")
        .field("secciones", _f.secciones)
        .field("resumen", _f.resumen)
        .field("titulo", _f.titulo)
        .field("recordatorio", _f.recordatorio)
        .field("temasClave", _f.temasClave)
        .field("hipotesisClinicas", _f.hipotesisClinicas)
        .field("indicadoresRiesgo", _f.indicadoresRiesgo)
        .field("evitacionesYContradicciones", _f.evitacionesYContradicciones)
        .field("planYTareas", _f.planYTareas)
        .field("hitos", _f.hitos)
        .field("notasTerapeuta", _f.notasTerapeuta)
        .finish();
}

// Takes the list by value, so a caller can move it in. The other fields are copied from this note,
// which keeps its own sections.
ContenidoNotaDto ContenidoNotaDto::withSecciones(QList<SeccionNotaDto> secciones) const
{
    Fields f = _f;
    f.secciones = std::move(secciones);
    return ContenidoNotaDto(std::move(f));
}

} // namespace models
