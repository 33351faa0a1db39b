#pragma once

#include "app_export.h"
#include "models/shared/formulario_admision.h"

#include <QString>

// The meta line of a form in lists: "3 preguntas · sin respuestas aún",
// "1 pregunta · 1 respuesta", "8 preguntas · 4 respuestas".
APP_EXPORT QString formularioMeta(const models::FormularioAdmision &formulario);
