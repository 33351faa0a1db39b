/*
 * Converts a therapist's own framework between JSON and an immutable record, and derives its hash
 * and text form. It differs from the standard record in being identified by a string id instead of
 * an approach number.
 */
#include "models/templates/marco_terapeutico_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

MarcoTerapeuticoDto MarcoTerapeuticoDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

MarcoTerapeuticoDto MarcoTerapeuticoDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // Required because the picker and etiquetaMarco() find an own framework by comparing this id.
    f.id = r.req<QString>("id");
    f.nombre = r.req<QString>("nombre");
    // Missing instructions become empty text, which the picker then shows as an empty subtitle.
    f.instrucciones = r.opt<QString>("instrucciones").value_or(QString());
    f.predeterminado = r.optBool("predeterminado", false);
    return MarcoTerapeuticoDto(std::move(f));
}

core::Json MarcoTerapeuticoDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("nombre", _f.nombre)
        .put("instrucciones", _f.instrucciones)
        .put("predeterminado", _f.predeterminado);
    return w.json();
}

std::size_t MarcoTerapeuticoDto::hash() const
{
    // The id is only one of the hashed fields: two versions of a framework with the same id but
    // different instructions are unequal records.
    return RecordHash("MarcoTerapeuticoDto")
        .add(_f.id)
        .add(_f.nombre)
        .add(_f.instrucciones)
        .add(_f.predeterminado)
        .value();
}

QString MarcoTerapeuticoDto::toString() const
{
    return RecordText("MarcoTerapeuticoDto")
        .field("id", _f.id)
        .field("nombre", _f.nombre)
        .field("instrucciones", _f.instrucciones)
        .field("predeterminado", _f.predeterminado)
        .finish();
}

} // namespace models
