/*
 * Reads, writes, hashes and prints one speaker correction. The reader settles what absence means
 * for each field: an error, a default or an empty optional. The other methods then work on the
 * stored values alone.
 */
#include "models/notes/correccion_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

CorreccionDto CorreccionDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

CorreccionDto CorreccionDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // These two are required, so a correction without its id or its turn is rejected with an
    // exception.
    f.id = r.req<QString>("id");
    f.turnoOrden = r.req<int>("turnoOrden");
    // Absence is not remembered here: a missing code is stored as 0, and toJson then writes 0, not
    // null.
    f.problema = r.opt<int>("problema").value_or(0);
    f.rolOriginal = r.opt<int>("rolOriginal").value_or(0);
    // Stays optional, so "no role proposed" remains distinct from a role code of 0.
    f.rolPropuesto = r.opt<int>("rolPropuesto");
    f.confianza = r.optReal("confianza", 0);
    f.aplicada = r.optBool("aplicada");
    f.revertida = r.optBool("revertida");
    f.textoOriginal = r.opt<QString>("textoOriginal");
    return CorreccionDto(std::move(f));
}

core::Json CorreccionDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("turnoOrden", _f.turnoOrden)
        .put("problema", _f.problema)
        .put("rolOriginal", _f.rolOriginal)
        .put("rolPropuesto", _f.rolPropuesto)
        .put("confianza", _f.confianza)
        .put("aplicada", _f.aplicada)
        .put("revertida", _f.revertida)
        .put("textoOriginal", _f.textoOriginal);
    return w.json();
}

// Uses the fields that equality compares, so equal corrections hash alike.
std::size_t CorreccionDto::hash() const
{
    return RecordHash("CorreccionDto")
        .add(_f.id)
        .add(_f.turnoOrden)
        .add(_f.problema)
        .add(_f.rolOriginal)
        .add(_f.rolPropuesto)
        .add(_f.confianza)
        .add(_f.aplicada)
        .add(_f.revertida)
        .add(_f.textoOriginal)
        .value();
}

QString CorreccionDto::toString() const
{
    return RecordText("CorreccionDto")
        .field("id", _f.id)
        .field("turnoOrden", _f.turnoOrden)
        .field("problema", _f.problema)
        .field("rolOriginal", _f.rolOriginal)
        .field("rolPropuesto", _f.rolPropuesto)
        .field("confianza", _f.confianza)
        .field("aplicada", _f.aplicada)
        .field("revertida", _f.revertida)
        .field("textoOriginal", _f.textoOriginal)
        .finish();
}

} // namespace models
