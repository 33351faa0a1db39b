#pragma once

#include "app_export.h"
#include "core/async.h"

namespace core {
class BaseViewModel;
}

// The one question before a form's unsaved edits are lost, asked by the form
// list (switching forms, leaving the page) and by the editor page ("Volver",
// Esc, another section): true only on "Descartar"; "Seguir editando" and
// dismissing keep the therapist on the form.
// `pagina` is the model of the page that asks.
APP_EXPORT core::Task<bool> preguntarDescartarCambiosFormulario(const core::BaseViewModel &pagina, bool alSalir);
