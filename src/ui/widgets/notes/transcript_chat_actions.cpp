// What a turn of the transcript offers besides being read: the copy sheet
// (or, on the desktop, the copy dialog) a tapped turn opens, and the
// "Ver original" dialog of a turn's automatic correction.
#include "ui/widgets/notes/transcript_chat.h"

#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/clipboard.h"
#include "text/reference_grammar.h"
#include "ui/widgets/notes/transcript_sheets.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QPointer>

using models::CorreccionDto;
using models::TurnoDto;

// ---- Copy sheet and original text -----------------------------------------------------------

void TranscriptChat::tocarTurno(const TurnoDto &turno)
{
    core::OverlayHost *host = window() ? window()->findChild<core::OverlayHost *>() : nullptr;
    if (!host)
        return;
    // A phone-style sheet on the compact layouts; the desktop asks in its
    // own dialog form.
    const bool desktop = DesktopShellScope::hasSidebarOf(this);
    core::OverlayOptions options;
    options.placement = desktop ? core::OverlayPlacement::Center : core::OverlayPlacement::Bottom;
    options.dismissible = true;
    options.frameName = desktop ? QStringLiteral("transcript-copy-dialog") : QStringLiteral("transcript-copy-sheet");
    options.routeName = desktop ? QStringLiteral("dialog:transcript-copy") : QStringLiteral("sheet:transcript-copy");
    const QString texto = turno.texto();
    const QString cita = ui::citaDeOrden(turno.orden());
    QWidget *sheet = nullptr;
    if (desktop) {
        // The dialog names the turn as its header in the chat reads.
        const QString quien = label(turno, lanesOf(_params.turnos).value(laneKey(turno)), _params.nombreTerapeuta,
                                    _params.nombrePaciente)
                              + QStringLiteral(" · ") + clock(turno.inicioMs()) + QStringLiteral(" · [ ")
                              + QString::number(turno.orden()) + QStringLiteral(" ]");
        sheet = makeTranscriptCopyDialog(quien, texto);
    } else {
        sheet = new TranscriptCopySheet;
    }
    const int id = host->open(sheet, options, [texto, cita](const std::optional<QVariant> &value) {
        // Closed without an answer (Esc, outside, the close button): nothing is copied.
        if (!value || (value->toString() != QStringLiteral("texto") && value->toString() != QStringLiteral("cita")))
            return;
        const bool comoCita = value->toString() == QStringLiteral("cita");
        if (core::locator().isRegistered<Clipboard>())
            core::locator().get<Clipboard>().setText(comoCita ? cita : texto);
        if (core::locator().isRegistered<core::SnackbarService>())
            core::locator().get<core::SnackbarService>().showSnackbar(comoCita ? QStringLiteral("Cita copiada")
                                                                                : QStringLiteral("Mensaje copiado"));
    });
    sheet->setProperty("overlayId", id);
}

void TranscriptChat::mostrarOriginal(const TurnoDto &turno, const CorreccionDto &correccion)
{
    core::OverlayHost *host = window() ? window()->findChild<core::OverlayHost *>() : nullptr;
    if (!host)
        return;
    core::OverlayOptions options;
    options.dismissible = true;
    options.frameName = QStringLiteral("transcript-original-dialog");
    options.routeName = QStringLiteral("dialog:transcript-original");
    const QString id = correccion.id();
    QPointer<TranscriptChat> self(this);
    auto *dialog = new TranscriptOriginalDialog(correccion.textoOriginal().value_or(QString()).trimmed(), turno.texto());
    const int overlay = host->open(dialog, options, [self, id](const std::optional<QVariant> &value) {
                   if (self && value && value->toBool() && self->_params.onRevertir)
                       self->_params.onRevertir(id);
               });
    dialog->setProperty("overlayId", overlay);
}
