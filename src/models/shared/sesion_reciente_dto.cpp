/*
 * Converts one recent session of a patient to and from JSON, derives its hash and text form, and
 * tells whether it holds anything to show in a recap.
 */
#include "models/shared/sesion_reciente_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

SesionRecienteDto SesionRecienteDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

SesionRecienteDto SesionRecienteDto::fromJson(const core::JsonReader &r)
{
    // Filled where it is returned from: a page moves each record once, into
    // its list, and never copies its fields on the way.
    SesionRecienteDto record;
    Fields &f = record._f;
    f.id = r.req<QString>("id");
    // Required, so a 0 in the record was really sent and does not stand for a missing number.
    f.numero = r.req<int>("numero");
    f.cuando = r.reqInstant("cuando");
    f.resumen = r.opt<QString>("resumen");
    f.hitos = r.stringList("hitos");
    return record;
}

core::Json SesionRecienteDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("numero", _f.numero)
        .putInstant("cuando", _f.cuando)
        .put("resumen", _f.resumen)
        .put("hitos", _f.hitos);
    return w.json();
}

bool SesionRecienteDto::hasSummaryOrKeyPoints() const
{
    // A summary of two spaces with no key points gives false. Key points are only counted, not
    // read, so a list holding one blank entry gives true even without a summary.
    return (_f.resumen && !_f.resumen->trimmed().isEmpty()) || !_f.hitos.isEmpty();
}

std::size_t SesionRecienteDto::hash() const
{
    return RecordHash("SesionRecienteDto").add(_f.id).add(_f.numero).add(_f.cuando).add(_f.resumen).add(_f.hitos).value();
}

QString SesionRecienteDto::toString() const
{
    return RecordText("SesionRecienteDto")
        .field("id", _f.id)
        .field("numero", _f.numero)
        .field("cuando", _f.cuando)
        .field("resumen", _f.resumen)
        .field("hitos", _f.hitos)
        .finish();
}

} // namespace models
