#include "models/notes/sugerencia_nota_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

SugerenciaNotaDto SugerenciaNotaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

SugerenciaNotaDto SugerenciaNotaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.id = r.req<QString>("id");
    f.orden = r.opt<int>("orden").value_or(0);
    f.texto = r.str("texto");
    f.sesionReferidaId = r.str("sesionReferidaId");
    f.numeroSesion = r.opt<int>("numeroSesion").value_or(0);
    f.turnos = readIntList(r, "turnos");
    f.voto = r.opt<int>("voto");
    return SugerenciaNotaDto(std::move(f));
}

core::Json SugerenciaNotaDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("orden", _f.orden)
        .put("texto", _f.texto)
        .put("sesionReferidaId", _f.sesionReferidaId)
        .put("numeroSesion", _f.numeroSesion)
        .putList("turnos", _f.turnos, [](int value) { return value; })
        .put("voto", _f.voto);
    return w.json();
}

std::size_t SugerenciaNotaDto::hash() const
{
    return RecordHash("SugerenciaNotaDto")
        .add(_f.id)
        .add(_f.orden)
        .add(_f.texto)
        .add(_f.sesionReferidaId)
        .add(_f.numeroSesion)
        .add(_f.turnos)
        .add(_f.voto)
        .value();
}

QString SugerenciaNotaDto::toString() const
{
    return RecordText("SugerenciaNotaDto")
        .field("id", _f.id)
        .field("orden", _f.orden)
        .field("texto", _f.texto)
        .field("sesionReferidaId", _f.sesionReferidaId)
        .field("numeroSesion", _f.numeroSesion)
        .field("turnos", _f.turnos)
        .field("voto", _f.voto)
        .finish();
}

} // namespace models
