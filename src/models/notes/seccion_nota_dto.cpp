#include "models/notes/seccion_nota_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

SeccionNotaDto SeccionNotaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

SeccionNotaDto SeccionNotaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.codigo = r.str("codigo");
    f.titulo = r.str("titulo");
    f.cuerpo = r.str("cuerpo");
    return SeccionNotaDto(std::move(f));
}

core::Json SeccionNotaDto::toJson() const
{
    core::JsonWriter w;
    w.put("codigo", _f.codigo)
        .put("titulo", _f.titulo)
        .put("cuerpo", _f.cuerpo);
    return w.json();
}

std::size_t SeccionNotaDto::hash() const
{
    return RecordHash("SeccionNotaDto")
        .add(_f.codigo)
        .add(_f.titulo)
        .add(_f.cuerpo)
        .value();
}

QString SeccionNotaDto::toString() const
{
    return RecordText("SeccionNotaDto")
        .field("codigo", _f.codigo)
        .field("titulo", _f.titulo)
        .field("cuerpo", _f.cuerpo)
        .finish();
}

SeccionNotaDto SeccionNotaDto::withCuerpo(QString cuerpo) const
{
    Fields f = _f;
    f.cuerpo = std::move(cuerpo);
    return SeccionNotaDto(std::move(f));
}

} // namespace models
