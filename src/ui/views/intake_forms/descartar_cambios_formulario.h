#pragma once

#include "app_export.h"
#include "core/async.h"

// The one question before a form's unsaved edits are lost, asked by the form
// list (switching forms, leaving the page) and by the editor page ("Volver",
// Esc, another section): true only on "Descartar"; "Seguir editando" and
// dismissing keep the therapist on the form.
APP_EXPORT core::Task<bool> preguntarDescartarCambiosFormulario(bool alSalir);
