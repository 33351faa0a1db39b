#pragma once

// How a risk indicator of a note is named and read: its type and severity
// labels, and the text that joins its description with the quoted turn.

#include "app_export.h"
#include "models/notes/indicador_riesgo_dto.h"

#include <QString>

namespace ui {

// "Ideación suicida" for "ideacion_suicida"; other codes read as words
// ("consumo_de_sustancias" → "Consumo de sustancias"); "Riesgo" when empty.
APP_EXPORT QString etiquetaTipoRiesgo(const QString &tipo);
// "Alta", "Media" (also for an empty value), "Baja"; others capitalised.
APP_EXPORT QString etiquetaSeveridad(const QString &severidad);
// The description, then the quotation in quotes with its "(ver N)" reference
// unless the description already holds it.
APP_EXPORT QString textoRiesgo(const models::IndicadorRiesgoDto &riesgo);

} // namespace ui
