/*
 * Reads an intake form with its nested questions from JSON, writes it back, and gives it a hash
 * and a text form. Each question goes through PreguntaAdmision for reading and writing, while the
 * form's own values are handled here. The keys are spelled out separately in the reader and the
 * writer, so renaming one means changing both.
 */
#include "models/shared/formulario_admision.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

FormularioAdmision FormularioAdmision::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

FormularioAdmision FormularioAdmision::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.id = r.req<QString>("id");
    f.nombre = r.req<QString>("nombre");
    f.descripcion = r.opt<QString>("descripcion").value_or(QString());
    // Unlike the portal's appointment list, this one is read without OnBadItem::Skip, so a
    // question that cannot be read fails the whole form.
    f.preguntas = r.list("preguntas", [](const core::JsonReader &item) { return PreguntaAdmision::fromJson(item); });
    f.respuestas = r.opt<int>("respuestas").value_or(0);
    f.enLink = r.optBool("enLink", false);
    f.esInfantojuvenil = r.optBool("esInfantojuvenil", false);
    return FormularioAdmision(std::move(f));
}

core::Json FormularioAdmision::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("nombre", _f.nombre)
        .put("descripcion", _f.descripcion)
        .putList("preguntas", _f.preguntas, [](const PreguntaAdmision &p) { return p.toJson(); })
        .put("respuestas", _f.respuestas)
        .put("enLink", _f.enLink)
        .put("esInfantojuvenil", _f.esInfantojuvenil);
    return w.json();
}

std::size_t FormularioAdmision::hash() const
{
    // A field added to Fields joins equality by itself but must be added to this chain by hand.
    return RecordHash("FormularioAdmision")
        .add(_f.id)
        .add(_f.nombre)
        .add(_f.descripcion)
        .add(_f.preguntas)
        .add(_f.respuestas)
        .add(_f.enLink)
        .add(_f.esInfantojuvenil)
        .value();
}

QString FormularioAdmision::toString() const
{
    return RecordText("FormularioAdmision")
        .field("id", _f.id)
        .field("nombre", _f.nombre)
        .field("descripcion", _f.descripcion)
        .field("preguntas", _f.preguntas)
        .field("respuestas", _f.respuestas)
        .field("enLink", _f.enLink)
        .field("esInfantojuvenil", _f.esInfantojuvenil)
        .finish();
}

} // namespace models
