/*
 * Converts one answer of an intake to and from JSON and derives its hash and text form; only the
 * question reference is required, so an answer may arrive without a text.
 */
#include "models/shared/respuesta_pregunta_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

RespuestaPreguntaDto RespuestaPreguntaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

RespuestaPreguntaDto RespuestaPreguntaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.preguntaId = r.req<QString>("preguntaId");
    // Absence is kept apart from an empty text: a missing key leaves the optional empty, while ""
    // is stored as a present, empty string.
    f.texto = r.opt<QString>("texto");
    f.valores = r.stringList("valores");
    return RespuestaPreguntaDto(std::move(f));
}

core::Json RespuestaPreguntaDto::toJson() const
{
    core::JsonWriter w;
    w.put("preguntaId", _f.preguntaId).put("texto", _f.texto).put("valores", _f.valores);
    return w.json();
}

std::size_t RespuestaPreguntaDto::hash() const
{
    return RecordHash("RespuestaPreguntaDto").add(_f.preguntaId).add(_f.texto).add(_f.valores).value();
}

QString RespuestaPreguntaDto::toString() const
{
    return RecordText("RespuestaPreguntaDto")
        .field("preguntaId", _f.preguntaId)
        .field("texto", _f.texto)
        .field("valores", _f.valores)
        .finish();
}

} // namespace models
