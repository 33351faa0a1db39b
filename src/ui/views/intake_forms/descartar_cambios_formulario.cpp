/*
 * Builds the discard question with the wording for leaving or for switching forms, awaits the
 * answer on the asking page and reduces it to a bool.
 */
#include "ui/views/intake_forms/descartar_cambios_formulario.h"
#include "core/discard_question.h"

#include "core/base_view_model.h"
#include "core/dialog_service.h"
#include "core/service_locator.h"

core::Task<bool> preguntarDescartarCambiosFormulario(const core::BaseViewModel &pagina, bool alSalir)
{
    core::DialogRequest request = core::DiscardQuestion::request(
        QStringLiteral("Descartar cambios"),
        alSalir ? QStringLiteral("Tienes cambios sin guardar en este formulario. Si sales, se pierden.")
                : QStringLiteral("Tienes cambios sin guardar en este formulario. Si cambias de formulario, se pierden."));
    // It stays until answered: a tap beside it does not close it.
    request.barrierDismissible = false;
    const std::optional<core::DialogResponse> response =
        co_await pagina.askOnPage(core::locator().get<core::DialogService>(), request);
    // No response at all counts as a no, so the edits are given up only on an explicit
    // confirmation.
    co_return response && response->confirmed;
}
