/*
 * Converts one stored version of a note between JSON and a record, and derives its hash and text.
 * It carries a smaller set of fields than NotaClinicaDto and reads the ones they share in the same
 * way, passing content and reasoning steps to their own types. The field list is repeated in four
 * methods here, so a new field must be added to each of them.
 */
#include "models/notes/nota_version_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

NotaVersionDto NotaVersionDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

NotaVersionDto NotaVersionDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // The one key without a fallback; a version lacking it is rejected before anything else is
    // read.
    f.id = r.req<QString>("id");
    // An absent number becomes 0, so 0 can also mean that the server sent none.
    f.numeroVersion = r.opt<int>("numeroVersion").value_or(0);
    f.estado = r.opt<int>("estado").value_or(0);
    f.estiloNota = r.opt<int>("estiloNota").value_or(0);
    f.enfoqueTerapeutico = r.opt<int>("enfoqueTerapeutico").value_or(0);
    f.marcoTerapeuticoId = r.opt<QString>("marcoTerapeuticoId");
    f.marcoNombre = r.opt<QString>("marcoNombre");
    f.contenido = readOptional<ContenidoNotaDto>(r, "contenido");
    // JSON has no date type, so instants go through optInstant here and putInstant in toJson; keep
    // the two paired.
    f.creadaEn = r.optInstant("creadaEn");
    f.generadaEn = r.optInstant("generadaEn");
    f.razonamientoPasos = r.list("razonamientoPasos", [](const core::JsonReader &item) { return RazonamientoPasoDto::fromJson(item); });
    return NotaVersionDto(std::move(f));
}

core::Json NotaVersionDto::toJson() const
{
    core::JsonWriter w;
    // A missing contenido becomes a default core::Json, which stands for null, so the key stays in
    // the output.
    w.put("id", _f.id)
        .put("numeroVersion", _f.numeroVersion)
        .put("estado", _f.estado)
        .put("estiloNota", _f.estiloNota)
        .put("enfoqueTerapeutico", _f.enfoqueTerapeutico)
        .put("marcoTerapeuticoId", _f.marcoTerapeuticoId)
        .put("marcoNombre", _f.marcoNombre)
        .put("contenido", _f.contenido ? _f.contenido->toJson() : core::Json())
        .putInstant("creadaEn", _f.creadaEn)
        .putInstant("generadaEn", _f.generadaEn)
        .putList("razonamientoPasos", _f.razonamientoPasos, [](const RazonamientoPasoDto &item) { return item.toJson(); });
    return w.json();
}

std::size_t NotaVersionDto::hash() const
{
    // Equal versions must hash alike, so add here only fields that operator== also compares.
    return RecordHash("NotaVersionDto")
        .add(_f.id)
        .add(_f.numeroVersion)
        .add(_f.estado)
        .add(_f.estiloNota)
        .add(_f.enfoqueTerapeutico)
        .add(_f.marcoTerapeuticoId)
        .add(_f.marcoNombre)
        .add(_f.contenido)
        .add(_f.creadaEn)
        .add(_f.generadaEn)
        .add(_f.razonamientoPasos)
        .value();
}

QString NotaVersionDto::toString() const
{
    return RecordText("NotaVersionDto")
        .field("id", _f.id)
        .field("numeroVersion", _f.numeroVersion)
        .field("estado", _f.estado)
        .field("estiloNota", _f.estiloNota)
        .field("enfoqueTerapeutico", _f.enfoqueTerapeutico)
        .field("marcoTerapeuticoId", _f.marcoTerapeuticoId)
        .field("marcoNombre", _f.marcoNombre)
        .field("contenido", _f.contenido)
        .field("creadaEn", _f.creadaEn)
        .field("generadaEn", _f.generadaEn)
        .field("razonamientoPasos", _f.razonamientoPasos)
        .finish();
}

} // namespace models
