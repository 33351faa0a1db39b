/*
 * Converts one audio segment's transcript between JSON and an immutable record, and derives its
 * hash and text form. Nested turns go through TurnoDto in both directions, so the wire format of a
 * turn is defined there and not here. A new field takes part in operator== by itself but has to be
 * added by hand to the reader, writer, hash and text.
 */
#include "models/shared/tramo_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

TramoDto TramoDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

TramoDto TramoDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.indice = r.req<int>("indice");
    // The cast does not check that the code names an enumerator, unlike tipoPreguntaFromJson(),
    // which rejects unknown integers.
    f.estado = static_cast<EstadoTramo>(r.req<int>("estado"));
    // Optional, so a segment without text stays distinct from one whose text is empty.
    f.texto = r.opt<QString>("texto");
    f.inicioSeg = r.req<int>("inicioSeg");
    f.finSeg = r.req<int>("finSeg");
    f.turnos = r.list("turnos", [](const core::JsonReader &item) { return TurnoDto::fromJson(item); });
    return TramoDto(std::move(f));
}

core::Json TramoDto::toJson() const
{
    core::JsonWriter w;
    w.put("indice", _f.indice)
        .put("estado", codeOf(_f.estado))
        .put("texto", _f.texto)
        .put("inicioSeg", _f.inicioSeg)
        .put("finSeg", _f.finSeg)
        .putList("turnos", _f.turnos, [](const TurnoDto &turno) { return turno.toJson(); });
    return w.json();
}

std::size_t TramoDto::hash() const
{
    return RecordHash("TramoDto")
        .add(_f.indice)
        .add(_f.estado)
        .add(_f.texto)
        .add(_f.inicioSeg)
        .add(_f.finSeg)
        .add(_f.turnos)
        .value();
}

QString TramoDto::toString() const
{
    return RecordText("TramoDto")
        .field("indice", _f.indice)
        .field("estado", codeOf(_f.estado))
        .field("texto", _f.texto)
        .field("inicioSeg", _f.inicioSeg)
        .field("finSeg", _f.finSeg)
        .field("turnos", _f.turnos)
        .finish();
}

} // namespace models
