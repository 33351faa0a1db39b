/*
 * Reads, writes, hashes and prints a record holding two framework lists and the name of the
 * default one. Both readers end in the JsonReader overload, which fills a Fields value and moves
 * it into the record. The key names appear separately in reader and writer, so a renamed key has
 * to change in both for a round trip to hold.
 */
#include "models/templates/marcos_terapeuticos_resumen_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

MarcosTerapeuticosResumenDto MarcosTerapeuticosResumenDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

MarcosTerapeuticosResumenDto MarcosTerapeuticosResumenDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.propios = r.list("propios", [](const core::JsonReader &item) { return MarcoTerapeuticoDto::fromJson(item); });
    f.estandar = r.list("estandar", [](const core::JsonReader &item) { return MarcoEstandarDto::fromJson(item); });
    // An absent value becomes "Integrativo", the same default the Fields member has, so a parsed
    // record and a default-constructed one agree.
    f.predeterminado = r.opt<QString>("predeterminado").value_or(QStringLiteral("Integrativo"));
    return MarcosTerapeuticosResumenDto(std::move(f));
}

core::Json MarcosTerapeuticosResumenDto::toJson() const
{
    core::JsonWriter w;
    w.putList("propios", _f.propios, [](const MarcoTerapeuticoDto &item) { return item.toJson(); })
        .putList("estandar", _f.estandar, [](const MarcoEstandarDto &item) { return item.toJson(); })
        .put("predeterminado", _f.predeterminado);
    return w.json();
}

// Covers the three fields that operator== compares, so equal records hash alike.
std::size_t MarcosTerapeuticosResumenDto::hash() const
{
    return RecordHash("MarcosTerapeuticosResumenDto")
        .add(_f.propios)
        .add(_f.estandar)
        .add(_f.predeterminado)
        .value();
}

QString MarcosTerapeuticosResumenDto::toString() const
{
    return RecordText("MarcosTerapeuticosResumenDto")
        .field("propios", _f.propios)
        .field("estandar", _f.estandar)
        .field("predeterminado", _f.predeterminado)
        .finish();
}

} // namespace models
