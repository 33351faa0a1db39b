/*
 * Converts the stage record to and from JSON, and to a hash and readable text. Incoming JSON goes
 * through a reader into a Fields value, which is moved into a record that has no setters; the
 * other methods walk the same fields in the same order. A field added to Fields joins operator==
 * by itself, but reading, writing, hashing and text must be extended here by hand.
 */
#include "models/notes/etapas_nota_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

EtapasNotaDto EtapasNotaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

EtapasNotaDto EtapasNotaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // An absent stage reads as 0, pending. A number outside 0 to 2 is stored as it came.
    f.lectura = r.opt<int>("lectura").value_or(0);
    f.correccion = r.opt<int>("correccion").value_or(0);
    f.analisis = r.opt<int>("analisis").value_or(0);
    f.redaccion = r.opt<int>("redaccion").value_or(0);
    f.revision = r.opt<int>("revision").value_or(0);
    f.iniciadaEn = r.optInstant("iniciadaEn");
    // Repeats the default in Fields, because value_or overwrites that initialiser; change both
    // together, or a record read without this key will differ from a default-constructed one.
    f.duracionEstimadaMs = r.opt<int>("duracionEstimadaMs").value_or(60000);
    f.hayNotaAnterior = r.optBool("hayNotaAnterior");
    return EtapasNotaDto(std::move(f));
}

core::Json EtapasNotaDto::toJson() const
{
    core::JsonWriter w;
    w.put("lectura", _f.lectura)
        .put("correccion", _f.correccion)
        .put("analisis", _f.analisis)
        .put("redaccion", _f.redaccion)
        .put("revision", _f.revision)
        .putInstant("iniciadaEn", _f.iniciadaEn)
        .put("duracionEstimadaMs", _f.duracionEstimadaMs)
        .put("hayNotaAnterior", _f.hayNotaAnterior);
    return w.json();
}

std::size_t EtapasNotaDto::hash() const
{
    return RecordHash("EtapasNotaDto")
        .add(_f.lectura)
        .add(_f.correccion)
        .add(_f.analisis)
        .add(_f.redaccion)
        .add(_f.revision)
        .add(_f.iniciadaEn)
        .add(_f.duracionEstimadaMs)
        .add(_f.hayNotaAnterior)
        .value();
}

QString EtapasNotaDto::toString() const
{
    return RecordText("EtapasNotaDto")
        .field("lectura", _f.lectura)
        .field("correccion", _f.correccion)
        .field("analisis", _f.analisis)
        .field("redaccion", _f.redaccion)
        .field("revision", _f.revision)
        .field("iniciadaEn", _f.iniciadaEn)
        .field("duracionEstimadaMs", _f.duracionEstimadaMs)
        .field("hayNotaAnterior", _f.hayNotaAnterior)
        .finish();
}

} // namespace models
