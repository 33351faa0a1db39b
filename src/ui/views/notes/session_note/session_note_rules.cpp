#include "ui/views/notes/session_note/session_note_rules.h"

#include "core/dialog_service.h"
#include "services/notes/nota_hub_event.h"
#include "text/reasoning_text.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"

#include <QStringList>

namespace session_note {

bool isGenerating(int estado)
{
    return estado >= 0 && estado <= 2;
}

bool isFinal(int estado)
{
    return estado == 3 || estado == 4;
}

namespace {

QString two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString fechaHora(const QDateTime &instant)
{
    const core::CivilDateTime wall = ClinicTime::wall(instant);
    return date_labels::shortDate(wall) + QStringLiteral(" · ") + two(wall.hour()) + QLatin1Char(':') + two(wall.minute());
}

std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString visibleText(const QList<models::RazonamientoPasoDto> &pasos)
{
    QStringList lines;
    lines.reserve(pasos.size());
    for (const models::RazonamientoPasoDto &paso : pasos)
        lines.append(ui::textoRazonamientoVisible(paso.texto()));
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> sesionOf(const NotaHubEvent &event)
{
    switch (event.kind()) {
    case NotaHubEventKind::estado:
        return static_cast<const NotaEstadoEvent &>(event).sesionId;
    case NotaHubEventKind::etapas:
        return static_cast<const NotaEtapasEvent &>(event).sesionId;
    case NotaHubEventKind::razonamientoPaso:
        return static_cast<const NotaRazonamientoPasoEvent &>(event).sesionId;
    case NotaHubEventKind::parcial:
        return static_cast<const NotaParcialEvent &>(event).sesionId;
    case NotaHubEventKind::correcciones:
        return static_cast<const NotaCorreccionesEvent &>(event).sesionId;
    case NotaHubEventKind::lista:
        return static_cast<const NotaListaEvent &>(event).sesionId;
    case NotaHubEventKind::error:
        return static_cast<const NotaErrorEvent &>(event).sesionId;
    default:
        return std::nullopt;
    }
}

core::Task<> showFailure(core::DialogService *dialogs, core::DialogRequest request)
{
    co_await dialogs->showDialog(request);
}

core::Task<bool> leaveAllowed()
{
    co_return true;
}

} // namespace session_note
