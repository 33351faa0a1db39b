#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/notes/hipotesis_dto.h"
#include "models/notes/indicador_riesgo_dto.h"
#include "models/notes/nota_terapeuta_dto.h"
#include "models/notes/seccion_nota_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// The written content of a clinical note: its sections and the summary,
// title, reminder, themes, hypotheses, risk indicators, observations, plan,
// milestones and the therapist's remarks.
//
// Its text form carries the note: never log it.
class APP_EXPORT ContenidoNotaDto
{
public:
    struct Fields {
        QList<SeccionNotaDto> secciones;
        QString resumen;
        QString titulo; // used as the screen title when not blank
        QString recordatorio;
        QStringList temasClave;
        QList<HipotesisDto> hipotesisClinicas;
        QList<IndicadorRiesgoDto> indicadoresRiesgo;
        QStringList evitacionesYContradicciones;
        QStringList planYTareas;
        QStringList hitos;
        QList<NotaTerapeutaDto> notasTerapeuta;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    ContenidoNotaDto() = default;
    explicit ContenidoNotaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when any value (nested records included) has
    // the wrong kind.
    static ContenidoNotaDto fromJson(const core::Json &json);
    static ContenidoNotaDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QList<SeccionNotaDto> &secciones() const { return _f.secciones; }
    const QString &resumen() const { return _f.resumen; }
    const QString &titulo() const { return _f.titulo; }
    const QString &recordatorio() const { return _f.recordatorio; }
    const QStringList &temasClave() const { return _f.temasClave; }
    const QList<HipotesisDto> &hipotesisClinicas() const { return _f.hipotesisClinicas; }
    const QList<IndicadorRiesgoDto> &indicadoresRiesgo() const { return _f.indicadoresRiesgo; }
    const QStringList &evitacionesYContradicciones() const { return _f.evitacionesYContradicciones; }
    const QStringList &planYTareas() const { return _f.planYTareas; }
    const QStringList &hitos() const { return _f.hitos; }
    const QList<NotaTerapeutaDto> &notasTerapeuta() const { return _f.notasTerapeuta; }

    const Fields &fields() const { return _f; }

    // The same content with other sections (the therapist's edits).
    ContenidoNotaDto withSecciones(QList<SeccionNotaDto> secciones) const;

    friend bool operator==(const ContenidoNotaDto &, const ContenidoNotaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const ContenidoNotaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
