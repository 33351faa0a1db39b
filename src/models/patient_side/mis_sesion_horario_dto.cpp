#include "models/patient_side/mis_sesion_horario_dto.h"

#include <QRegularExpression>

namespace models {

MisSesionHorarioDto MisSesionHorarioDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.inicioUtc = r.reqInstant("inicioUtc");
    f.finUtc = r.reqInstant("finUtc");
    f.terapeutaNombre = r.opt<QString>("terapeutaNombre").value_or(QString());
    f.estado = r.opt<int>("estado").value_or(0);
    f.modalidad = r.opt<int>("modalidad").value_or(0);
    return MisSesionHorarioDto(std::move(f));
}

core::Json MisSesionHorarioDto::toJson() const
{
    core::JsonWriter w;
    w.putInstant("inicioUtc", _f.inicioUtc)
        .putInstant("finUtc", _f.finUtc)
        .put("terapeutaNombre", _f.terapeutaNombre)
        .put("estado", _f.estado)
        .put("modalidad", _f.modalidad);
    return w.json();
}

QString MisSesionHorarioDto::terapeutaPrimerNombre() const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = _f.terapeutaNombre.trimmed().split(blanks, Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

} // namespace models
