/*
 * Converts one speaker turn between JSON and an immutable record, and derives its hash and text
 * form. The role fields are enums in memory and integer codes in JSON, with the conversion made at
 * this boundary. TramoDto and TranscripcionDto both read and write their turns through these
 * methods.
 */
#include "models/shared/turno_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

TurnoDto TurnoDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

TurnoDto TurnoDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.orden = r.req<int>("orden");
    // A required code, cast without checking that it names an enumerator.
    f.rol = static_cast<RolTurno>(r.req<int>("rol"));
    // Unlike `rol`, this may be absent, so the code is read as an optional and converted to an
    // optional role.
    f.rolIa = codeFrom<RolTurno>(r.opt<int>("rolIa"));
    f.rolCorregido = r.optBool("rolCorregido");
    f.hablante = r.req<QString>("hablante");
    // Times are read as qint64 to match the fields; reading them as int would limit them to
    // 2147483647 ms, under 25 days.
    f.inicioMs = r.req<qint64>("inicioMs");
    f.finMs = r.req<qint64>("finMs");
    f.texto = r.req<QString>("texto");
    return TurnoDto(std::move(f));
}

core::Json TurnoDto::toJson() const
{
    core::JsonWriter w;
    w.put("orden", _f.orden)
        .put("rol", codeOf(_f.rol))
        .put("rolIa", codeOf(_f.rolIa))
        .put("rolCorregido", _f.rolCorregido)
        .put("hablante", _f.hablante)
        .put("inicioMs", _f.inicioMs)
        .put("finMs", _f.finMs)
        .put("texto", _f.texto);
    return w.json();
}

std::size_t TurnoDto::hash() const
{
    return RecordHash("TurnoDto")
        .add(_f.orden)
        .add(_f.rol)
        .add(_f.rolIa)
        .add(_f.rolCorregido)
        .add(_f.hablante)
        .add(_f.inicioMs)
        .add(_f.finMs)
        .add(_f.texto)
        .value();
}

QString TurnoDto::toString() const
{
    // Roles are printed as their codes, the same form toJson() writes.
    return RecordText("TurnoDto")
        .field("orden", _f.orden)
        .field("rol", codeOf(_f.rol))
        .field("rolIa", codeOf(_f.rolIa))
        .field("rolCorregido", _f.rolCorregido)
        .field("hablante", _f.hablante)
        .field("inicioMs", _f.inicioMs)
        .field("finMs", _f.finMs)
        .field("texto", _f.texto)
        .finish();
}

} // namespace models
