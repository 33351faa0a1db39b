/*
 * Carries the progress of a transcription between JSON and a value record. The state travels as a
 * number and is held as an enum, so it is converted on the way in and again on the way out.
 */
#include "models/notes/estado_transcripcion_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

EstadoTranscripcionDto EstadoTranscripcionDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

EstadoTranscripcionDto EstadoTranscripcionDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // The number is cast directly, without comparing it with the known states at this point.
    f.estado = static_cast<EstadoTranscripcion>(r.req<int>("estado"));
    f.tramosListos = r.req<int>("tramosListos");
    // An unknown total stays empty, which equality treats as different from a total of 0.
    f.totalTramos = r.opt<int>("totalTramos");
    return EstadoTranscripcionDto(std::move(f));
}

core::Json EstadoTranscripcionDto::toJson() const
{
    core::JsonWriter w;
    w.put("estado", codeOf(_f.estado)).put("tramosListos", _f.tramosListos).put("totalTramos", _f.totalTramos);
    return w.json();
}

std::size_t EstadoTranscripcionDto::hash() const
{
    return RecordHash("EstadoTranscripcionDto").add(_f.estado).add(_f.tramosListos).add(_f.totalTramos).value();
}

QString EstadoTranscripcionDto::toString() const
{
    // Prints the state as its numeric code, the same form toJson writes.
    return RecordText("EstadoTranscripcionDto")
        .field("estado", codeOf(_f.estado))
        .field("tramosListos", _f.tramosListos)
        .field("totalTramos", _f.totalTramos)
        .finish();
}

} // namespace models
