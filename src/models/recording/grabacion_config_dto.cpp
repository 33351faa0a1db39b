/*
 * Converts the two segmentation numbers between JSON, a hash and a readable text. The JSON
 * overload wraps its argument in a reader and hands over to the reader overload, which does the
 * actual reading.
 */
#include "models/recording/grabacion_config_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

GrabacionConfigDto GrabacionConfigDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

GrabacionConfigDto GrabacionConfigDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.tramoSegundos = r.req<int>("tramoSegundos");
    f.solapamientoSegundos = r.req<int>("solapamientoSegundos");
    return GrabacionConfigDto(std::move(f));
}

core::Json GrabacionConfigDto::toJson() const
{
    // Writes the same two keys that fromJson requires, so the output can be read back.
    core::JsonWriter w;
    w.put("tramoSegundos", _f.tramoSegundos).put("solapamientoSegundos", _f.solapamientoSegundos);
    return w.json();
}

std::size_t GrabacionConfigDto::hash() const
{
    // Adds just the fields that operator== compares; anything else added here could give equal
    // records different hashes.
    return RecordHash("GrabacionConfigDto").add(_f.tramoSegundos).add(_f.solapamientoSegundos).value();
}

QString GrabacionConfigDto::toString() const
{
    return RecordText("GrabacionConfigDto")
        .field("tramoSegundos", _f.tramoSegundos)
        .field("solapamientoSegundos", _f.solapamientoSegundos)
        .finish();
}

} // namespace models
