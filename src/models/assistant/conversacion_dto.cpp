/*
 * Moves a conversation and its messages between JSON and memory, and reduces the same fields to a
 * hash and a printable text. Messages are handed to MensajeConsultaDto one by one, which in turn
 * handles its cited sources. Equality in the header follows Fields by itself, but a new field has
 * to be added by hand to reading, writing, hash and text.
 */
#include "models/assistant/conversacion_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

ConversacionDto ConversacionDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

ConversacionDto ConversacionDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // An absent id stays std::nullopt, not an empty text, which keeps a conversation not yet
    // started distinguishable after reading.
    f.id = r.opt<QString>("id");
    f.pacienteId = r.str("pacienteId");
    f.titulo = r.str("titulo");
    f.pacienteNombre = r.req<QString>("pacienteNombre");
    f.totalSesiones = r.req<int>("totalSesiones");
    f.sesionesIndexadas = r.req<int>("sesionesIndexadas");
    // One unreadable message fails the whole conversation, since its exception is not caught here.
    f.mensajes = r.list("mensajes", [](const core::JsonReader &item) { return MensajeConsultaDto::fromJson(item); });
    return ConversacionDto(std::move(f));
}

core::Json ConversacionDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("pacienteId", _f.pacienteId)
        .put("titulo", _f.titulo)
        .put("pacienteNombre", _f.pacienteNombre)
        .put("totalSesiones", _f.totalSesiones)
        .put("sesionesIndexadas", _f.sesionesIndexadas)
        .putList("mensajes", _f.mensajes, [](const MensajeConsultaDto &item) { return item.toJson(); });
    return w.json();
}

std::size_t ConversacionDto::hash() const
{
    return RecordHash("ConversacionDto")
        .add(_f.id)
        .add(_f.pacienteId)
        .add(_f.titulo)
        .add(_f.pacienteNombre)
        .add(_f.totalSesiones)
        .add(_f.sesionesIndexadas)
        .add(_f.mensajes)
        .value();
}

QString ConversacionDto::toString() const
{
    return RecordText("ConversacionDto")
        .field("id", _f.id)
        .field("pacienteId", _f.pacienteId)
        .field("titulo", _f.titulo)
        .field("pacienteNombre", _f.pacienteNombre)
        .field("totalSesiones", _f.totalSesiones)
        .field("sesionesIndexadas", _f.sesionesIndexadas)
        .field("mensajes", _f.mensajes)
        .finish();
}

} // namespace models
