/*
 * Reads and writes a completed intake form as JSON, including its nested lists of questions and
 * answers, and derives a hash and a text form from the same fields. Parsing fills a local Fields
 * and hands it to the constructor; each list item is converted by its own type's fromJson or
 * toJson.
 */
#include "models/shared/respuesta_formulario_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

RespuestaFormularioDto RespuestaFormularioDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

RespuestaFormularioDto RespuestaFormularioDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.id = r.req<QString>("id");
    f.formularioId = r.req<QString>("formularioId");
    // A missing name ends up as an empty string, so the record cannot tell it from a name sent
    // empty, whereas creationTime keeps its absence.
    f.formularioNombre = r.opt<QString>("formularioNombre").value_or(QString());
    f.pacienteId = r.req<QString>("pacienteId");
    f.reservationId = r.req<QString>("reservationId");
    f.creationTime = r.optInstant("creationTime");
    // The lambda picks the JsonReader overload; the bare name fromJson would be ambiguous, because
    // it is overloaded.
    f.preguntas = r.list("preguntas", [](const core::JsonReader &item) { return PreguntaAdmision::fromJson(item); });
    f.respuestas =
        r.list("respuestas", [](const core::JsonReader &item) { return RespuestaPreguntaDto::fromJson(item); });
    // Moving hands the strings and both lists over without copying them; f must not be read
    // afterwards.
    return RespuestaFormularioDto(std::move(f));
}

core::Json RespuestaFormularioDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("formularioId", _f.formularioId)
        .put("formularioNombre", _f.formularioNombre)
        .put("pacienteId", _f.pacienteId)
        .put("reservationId", _f.reservationId)
        .putInstant("creationTime", _f.creationTime)
        .putList("preguntas", _f.preguntas, [](const PreguntaAdmision &p) { return p.toJson(); })
        .putList("respuestas", _f.respuestas, [](const RespuestaPreguntaDto &a) { return a.toJson(); });
    return w.json();
}

std::size_t RespuestaFormularioDto::hash() const
{
    // Both lists take part because equality compares them too, element by element and in order.
    return RecordHash("RespuestaFormularioDto")
        .add(_f.id)
        .add(_f.formularioId)
        .add(_f.formularioNombre)
        .add(_f.pacienteId)
        .add(_f.reservationId)
        .add(_f.creationTime)
        .add(_f.preguntas)
        .add(_f.respuestas)
        .value();
}

QString RespuestaFormularioDto::toString() const
{
    return RecordText("RespuestaFormularioDto")
        .field("id", _f.id)
        .field("formularioId", _f.formularioId)
        .field("formularioNombre", _f.formularioNombre)
        .field("pacienteId", _f.pacienteId)
        .field("reservationId", _f.reservationId)
        .field("creationTime", _f.creationTime)
        .field("preguntas", _f.preguntas)
        .field("respuestas", _f.respuestas)
        .finish();
}

} // namespace models
