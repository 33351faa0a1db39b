/*
 * Carries one cited session between JSON and memory, then feeds the same six fields to a hash and
 * a printable text. Four of the values are required; only the turn range may be absent.
 */
#include "models/assistant/fuente_consulta_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

FuenteConsultaDto FuenteConsultaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

FuenteConsultaDto FuenteConsultaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.sesionId = r.req<QString>("sesionId");
    f.numeroSesion = r.req<int>("numeroSesion");
    f.etiqueta = r.req<QString>("etiqueta");
    f.fuente = r.req<int>("fuente");
    // The two bounds are read independently, so a source may have turnoDesde 4 and no turnoHasta;
    // their order is not checked either. An absent bound stays std::nullopt and is thereby
    // distinct from turn 0.
    f.turnoDesde = r.opt<int>("turnoDesde");
    f.turnoHasta = r.opt<int>("turnoHasta");
    return FuenteConsultaDto(std::move(f));
}

core::Json FuenteConsultaDto::toJson() const
{
    core::JsonWriter w;
    w.put("sesionId", _f.sesionId)
        .put("numeroSesion", _f.numeroSesion)
        .put("etiqueta", _f.etiqueta)
        .put("fuente", _f.fuente)
        .put("turnoDesde", _f.turnoDesde)
        .put("turnoHasta", _f.turnoHasta);
    return w.json();
}

// Takes in the same fields operator== compares, so equal sources hash alike.
std::size_t FuenteConsultaDto::hash() const
{
    return RecordHash("FuenteConsultaDto")
        .add(_f.sesionId)
        .add(_f.numeroSesion)
        .add(_f.etiqueta)
        .add(_f.fuente)
        .add(_f.turnoDesde)
        .add(_f.turnoHasta)
        .value();
}

QString FuenteConsultaDto::toString() const
{
    return RecordText("FuenteConsultaDto")
        .field("sesionId", _f.sesionId)
        .field("numeroSesion", _f.numeroSesion)
        .field("etiqueta", _f.etiqueta)
        .field("fuente", _f.fuente)
        .field("turnoDesde", _f.turnoDesde)
        .field("turnoHasta", _f.turnoHasta)
        .finish();
}

} // namespace models
