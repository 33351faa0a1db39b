/*
 * Reads a therapist's remark from JSON into Fields, and writes, hashes and prints it from those
 * same three fields.
 */
#include "models/notes/nota_terapeuta_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

NotaTerapeutaDto NotaTerapeutaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

NotaTerapeutaDto NotaTerapeutaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.texto = r.str("texto");
    // Optional here, whereas NotaClinicaDto requires its sesionId, so callers must test for a
    // value before using it.
    f.sesionId = r.opt<QString>("sesionId");
    f.turnos = readIntList(r, "turnos");
    return NotaTerapeutaDto(std::move(f));
}

core::Json NotaTerapeutaDto::toJson() const
{
    // An absent sesionId is still written, as null, and the lambda passes turn numbers through
    // unchanged because they need no conversion.
    core::JsonWriter w;
    w.put("texto", _f.texto)
        .put("sesionId", _f.sesionId)
        .putList("turnos", _f.turnos, [](int value) { return value; });
    return w.json();
}

std::size_t NotaTerapeutaDto::hash() const
{
    return RecordHash("NotaTerapeutaDto")
        .add(_f.texto)
        .add(_f.sesionId)
        .add(_f.turnos)
        .value();
}

QString NotaTerapeutaDto::toString() const
{
    return RecordText("NotaTerapeutaDto")
        .field("texto", _f.texto)
        .field("sesionId", _f.sesionId)
        .field("turnos", _f.turnos)
        .finish();
}

} // namespace models
