/*
 * Moves a risk indicator between JSON and a Fields value, from which it is also hashed and
 * printed; position values may be absent, while severity falls back to a default.
 */
#include "models/notes/indicador_riesgo_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

IndicadorRiesgoDto IndicadorRiesgoDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

IndicadorRiesgoDto IndicadorRiesgoDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.tipo = r.str("tipo");
    f.descripcion = r.str("descripcion");
    f.cita = r.str("cita");
    // Kept optional instead of defaulting to 0, so a missing position stays distinct from a real 0
    // and toJson can write it back as null.
    f.turnoOrden = r.opt<int>("turnoOrden");
    f.inicioMs = r.opt<int>("inicioMs");
    // Matches the initialiser in Fields. A missing severity is later written out as "media", not
    // null; a value that is present is not compared with the known words.
    f.severidad = r.str("severidad", QStringLiteral("media"));
    return IndicadorRiesgoDto(std::move(f));
}

core::Json IndicadorRiesgoDto::toJson() const
{
    core::JsonWriter w;
    w.put("tipo", _f.tipo)
        .put("descripcion", _f.descripcion)
        .put("cita", _f.cita)
        .put("turnoOrden", _f.turnoOrden)
        .put("inicioMs", _f.inicioMs)
        .put("severidad", _f.severidad);
    return w.json();
}

std::size_t IndicadorRiesgoDto::hash() const
{
    return RecordHash("IndicadorRiesgoDto")
        .add(_f.tipo)
        .add(_f.descripcion)
        .add(_f.cita)
        .add(_f.turnoOrden)
        .add(_f.inicioMs)
        .add(_f.severidad)
        .value();
}

QString IndicadorRiesgoDto::toString() const
{
    return RecordText("IndicadorRiesgoDto")
        .field("tipo", _f.tipo)
        .field("descripcion", _f.descripcion)
        .field("cita", _f.cita)
        .field("turnoOrden", _f.turnoOrden)
        .field("inicioMs", _f.inicioMs)
        .field("severidad", _f.severidad)
        .finish();
}

} // namespace models
