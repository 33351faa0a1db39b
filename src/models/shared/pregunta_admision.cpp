/*
 * Converts an intake question between JSON and its record, and builds its hash and log text.
 * Reading is lenient: no key is required, and an absent one leaves an empty text, an empty
 * optional or a default. Kinds are still checked by the reader, and `tipo` is translated by its
 * own helpers, one for each direction. Hash and text visit the fields in declaration order.
 */
#include "models/shared/pregunta_admision.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

PreguntaAdmision PreguntaAdmision::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

PreguntaAdmision PreguntaAdmision::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.id = r.opt<QString>("id");
    // An absent text is stored as an empty one, so toJson writes it back as an empty string and
    // the difference is not kept.
    f.pregunta = r.opt<QString>("pregunta").value_or(QString());
    f.descripcion = r.opt<QString>("descripcion").value_or(QString());
    // Without a `tipo` the initial value from Fields stays, so the question is a textoCorto. The
    // key path is handed over along with the value.
    if (r.has("tipo"))
        f.tipo = tipoPreguntaFromJson(r.value("tipo"), r.keyPath("tipo"));
    f.obligatoria = r.optBool("obligatoria", false);
    f.opciones = r.stringList("opciones");
    // The limits stay optional so that a question without a limit differs from one whose limit is
    // 0. The hash keeps them apart too: an empty optional adds one tag byte 0, a limit of 0 adds
    // tag 1 and then the integer.
    f.minimo = r.opt<int>("minimo");
    f.maximo = r.opt<int>("maximo");
    f.etiquetaMinimo = r.opt<QString>("etiquetaMinimo");
    f.etiquetaMaximo = r.opt<QString>("etiquetaMaximo");
    return PreguntaAdmision(std::move(f));
}

core::Json PreguntaAdmision::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("pregunta", _f.pregunta)
        .put("descripcion", _f.descripcion)
        .put("tipo", toJsonValue(_f.tipo))
        .put("obligatoria", _f.obligatoria)
        .put("opciones", _f.opciones)
        .put("minimo", _f.minimo)
        .put("maximo", _f.maximo)
        .put("etiquetaMinimo", _f.etiquetaMinimo)
        .put("etiquetaMaximo", _f.etiquetaMaximo);
    return w.json();
}

std::size_t PreguntaAdmision::hash() const
{
    return RecordHash("PreguntaAdmision")
        .add(_f.id)
        .add(_f.pregunta)
        .add(_f.descripcion)
        .add(_f.tipo)
        .add(_f.obligatoria)
        .add(_f.opciones)
        .add(_f.minimo)
        .add(_f.maximo)
        .add(_f.etiquetaMinimo)
        .add(_f.etiquetaMaximo)
        .value();
}

QString PreguntaAdmision::toString() const
{
    return RecordText("PreguntaAdmision")
        .field("id", _f.id)
        .field("pregunta", _f.pregunta)
        .field("descripcion", _f.descripcion)
        .field("tipo", tipoPreguntaText(_f.tipo))
        .field("obligatoria", _f.obligatoria)
        .field("opciones", _f.opciones)
        .field("minimo", _f.minimo)
        .field("maximo", _f.maximo)
        .field("etiquetaMinimo", _f.etiquetaMinimo)
        .field("etiquetaMaximo", _f.etiquetaMaximo)
        .finish();
}

} // namespace models
