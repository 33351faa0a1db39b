/*
 * Reads, writes, copies and prints one history entry. Reading demands all six keys, so a partly
 * filled entry throws before a record exists; copyWith then derives changed entries from an
 * existing one without touching the source.
 */
#include "models/assistant/conversacion_resumen_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

ConversacionResumenDto ConversacionResumenDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

ConversacionResumenDto ConversacionResumenDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.id = r.req<QString>("id");
    f.pacienteId = r.req<QString>("pacienteId");
    f.pacienteNombre = r.req<QString>("pacienteNombre");
    f.titulo = r.req<QString>("titulo");
    f.preguntas = r.req<int>("preguntas");
    // Read with reqInstant, the counterpart of putInstant in toJson; the two have to change
    // together or a written entry may not read back.
    f.ultimaActividadEn = r.reqInstant("ultimaActividadEn");
    return ConversacionResumenDto(std::move(f));
}

core::Json ConversacionResumenDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("pacienteId", _f.pacienteId)
        .put("pacienteNombre", _f.pacienteNombre)
        .put("titulo", _f.titulo)
        .put("preguntas", _f.preguntas)
        .putInstant("ultimaActividadEn", _f.ultimaActividadEn);
    return w.json();
}

// std::nullopt keeps the current value, while an empty text or 0 is a value and replaces it:
// copyWith(std::nullopt, 4) sets four questions and keeps the title, copyWith(QString()) clears
// the title. The id, the patient and their name cannot be changed this way.
ConversacionResumenDto ConversacionResumenDto::copyWith(std::optional<QString> titulo, std::optional<int> preguntas,
                                                        std::optional<QDateTime> ultimaActividadEn) const
{
    Fields f = _f;
    if (titulo)
        f.titulo = std::move(*titulo);
    if (preguntas)
        f.preguntas = *preguntas;
    if (ultimaActividadEn)
        f.ultimaActividadEn = std::move(*ultimaActividadEn);
    return ConversacionResumenDto(std::move(f));
}

std::size_t ConversacionResumenDto::hash() const
{
    return RecordHash("ConversacionResumenDto")
        .add(_f.id)
        .add(_f.pacienteId)
        .add(_f.pacienteNombre)
        .add(_f.titulo)
        .add(_f.preguntas)
        .add(_f.ultimaActividadEn)
        .value();
}

QString ConversacionResumenDto::toString() const
{
    return RecordText("ConversacionResumenDto")
        .field("id", _f.id)
        .field("pacienteId", _f.pacienteId)
        .field("pacienteNombre", _f.pacienteNombre)
        .field("titulo", _f.titulo)
        .field("preguntas", _f.preguntas)
        .field("ultimaActividadEn", _f.ultimaActividadEn)
        .finish();
}

} // namespace models
