/*
 * Moves one message between JSON and memory together with the sources it cites, which
 * FuenteConsultaDto reads and writes. The numeric role and state travel as plain ints, so a code
 * this program does not know is kept and written back unchanged.
 */
#include "models/assistant/mensaje_consulta_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

MensajeConsultaDto MensajeConsultaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

MensajeConsultaDto MensajeConsultaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.id = r.req<QString>("id");
    // Read with str where its neighbours use req: a message without this key still reads, while
    // one without id throws.
    f.conversacionId = r.str("conversacionId");
    f.rol = r.req<int>("rol");
    f.texto = r.req<QString>("texto");
    f.estado = r.req<int>("estado");
    // A source that does not read makes the whole message throw; it is not dropped from the list.
    f.fuentes = r.list("fuentes", [](const core::JsonReader &item) { return FuenteConsultaDto::fromJson(item); });
    return MensajeConsultaDto(std::move(f));
}

core::Json MensajeConsultaDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("conversacionId", _f.conversacionId)
        .put("rol", _f.rol)
        .put("texto", _f.texto)
        .put("estado", _f.estado)
        .putList("fuentes", _f.fuentes, [](const FuenteConsultaDto &item) { return item.toJson(); });
    return w.json();
}

std::size_t MensajeConsultaDto::hash() const
{
    return RecordHash("MensajeConsultaDto")
        .add(_f.id)
        .add(_f.conversacionId)
        .add(_f.rol)
        .add(_f.texto)
        .add(_f.estado)
        .add(_f.fuentes)
        .value();
}

QString MensajeConsultaDto::toString() const
{
    return RecordText("MensajeConsultaDto")
        .field("id", _f.id)
        .field("conversacionId", _f.conversacionId)
        .field("rol", _f.rol)
        .field("texto", _f.texto)
        .field("estado", _f.estado)
        .field("fuentes", _f.fuentes)
        .finish();
}

} // namespace models
