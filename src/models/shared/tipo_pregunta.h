#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <stdexcept>

namespace models {

// The eight kinds of question of an intake form. On the wire each is the
// integer of its position here, so the order is part of the API.
enum class TipoPregunta {
    textoCorto,
    parrafo,
    opcionUnica,
    casillas,
    lista,
    fecha,
    numero,
    escala,
};

// Every type in wire order, for the form builder's type picker.
APP_EXPORT const QList<TipoPregunta> &allTiposPregunta();

// "Texto corto", "Párrafo", …: the name the form builder shows.
APP_EXPORT QString tipoPreguntaLabel(TipoPregunta tipo);
// The placeholder of the answer field ("Respuesta corta", "dd/mm/aaaa", …),
// empty for the choice and scale types.
APP_EXPORT QString pistaRespuesta(TipoPregunta tipo);
// "TipoPregunta.textoCorto", the text form in records' text forms.
APP_EXPORT QString tipoPreguntaText(TipoPregunta tipo);

APP_EXPORT int toJsonValue(TipoPregunta tipo);

// A `tipo` value that is none of the eight integers. The message names the
// value and lists the supported ones.
class APP_EXPORT TipoPreguntaError : public std::invalid_argument
{
public:
    explicit TipoPreguntaError(const QString &message);
};

// The type under `value` (an integer 0 to 7; 2.0 counts as 2). Throws
// TipoPreguntaError for any other value, null included: the caller decides
// what an absent type means.
APP_EXPORT TipoPregunta tipoPreguntaFromJson(const core::JsonValue &value, const QString &path = {});
APP_EXPORT TipoPregunta tipoPreguntaFromJson(const core::Json &value, const QString &path = {});

} // namespace models
