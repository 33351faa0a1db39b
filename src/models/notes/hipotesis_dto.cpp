/*
 * Reads a hypothesis from JSON into Fields and writes, hashes and prints it from there, with the
 * same three fields in the same order throughout.
 */
#include "models/notes/hipotesis_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

HipotesisDto HipotesisDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

HipotesisDto HipotesisDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.hipotesis = r.str("hipotesis");
    f.evidencia = r.str("evidencia");
    f.turnos = readIntList(r, "turnos");
    return HipotesisDto(std::move(f));
}

core::Json HipotesisDto::toJson() const
{
    core::JsonWriter w;
    w.put("hipotesis", _f.hipotesis)
        .put("evidencia", _f.evidencia)
        .putList("turnos", _f.turnos, [](int value) { return value; });
    return w.json();
}

std::size_t HipotesisDto::hash() const
{
    // Covers the fields operator== compares; hashing anything that equality ignores would give
    // equal records different hashes and break lookups in a QHash.
    return RecordHash("HipotesisDto")
        .add(_f.hipotesis)
        .add(_f.evidencia)
        .add(_f.turnos)
        .value();
}

QString HipotesisDto::toString() const
{
    return RecordText("HipotesisDto")
        .field("hipotesis", _f.hipotesis)
        .field("evidencia", _f.evidencia)
        .field("turnos", _f.turnos)
        .finish();
}

} // namespace models
