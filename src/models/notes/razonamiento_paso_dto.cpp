#include "models/notes/razonamiento_paso_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

RazonamientoPasoDto RazonamientoPasoDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

RazonamientoPasoDto RazonamientoPasoDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.orden = r.opt<int>("orden").value_or(0);
    f.fase = r.str("fase");
    f.texto = r.str("texto");
    return RazonamientoPasoDto(std::move(f));
}

core::Json RazonamientoPasoDto::toJson() const
{
    core::JsonWriter w;
    w.put("orden", _f.orden)
        .put("fase", _f.fase)
        .put("texto", _f.texto);
    return w.json();
}

std::size_t RazonamientoPasoDto::hash() const
{
    return RecordHash("RazonamientoPasoDto")
        .add(_f.orden)
        .add(_f.fase)
        .add(_f.texto)
        .value();
}

QString RazonamientoPasoDto::toString() const
{
    return RecordText("RazonamientoPasoDto")
        .field("orden", _f.orden)
        .field("fase", _f.fase)
        .field("texto", _f.texto)
        .finish();
}

} // namespace models
