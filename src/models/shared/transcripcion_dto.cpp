/*
 * Converts a whole session transcript between JSON and an immutable record, and derives its hash
 * and text form. Reading descends from here into TramoDto and then TurnoDto, and writing takes the
 * same path back.
 */
#include "models/shared/transcripcion_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

TranscripcionDto TranscripcionDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

TranscripcionDto TranscripcionDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // Kept as a plain int rather than an enum, so a state code unknown here is carried through
    // unchanged.
    f.estado = r.req<int>("estado");
    f.textoCompleto = r.str("textoCompleto");
    f.tramos = r.list("tramos", [](const core::JsonReader &item) { return TramoDto::fromJson(item); });
    // The session's own list, read separately from the turns inside each tramo; nothing here
    // merges the two or checks that they agree.
    f.turnos = r.list("turnos", [](const core::JsonReader &item) { return TurnoDto::fromJson(item); });
    return TranscripcionDto(std::move(f));
}

core::Json TranscripcionDto::toJson() const
{
    core::JsonWriter w;
    w.put("estado", _f.estado)
        .put("textoCompleto", _f.textoCompleto)
        .putList("tramos", _f.tramos, [](const TramoDto &tramo) { return tramo.toJson(); })
        .putList("turnos", _f.turnos, [](const TurnoDto &turno) { return turno.toJson(); });
    return w.json();
}

std::size_t TranscripcionDto::hash() const
{
    return RecordHash("TranscripcionDto").add(_f.estado).add(_f.textoCompleto).add(_f.tramos).add(_f.turnos).value();
}

QString TranscripcionDto::toString() const
{
    return RecordText("TranscripcionDto")
        .field("estado", _f.estado)
        .field("textoCompleto", _f.textoCompleto)
        .field("tramos", _f.tramos)
        .field("turnos", _f.turnos)
        .finish();
}

} // namespace models
