/*
 * Holds the note screen's decisions as free functions that keep no state between calls: they sort
 * note states, compare and merge sections by code, read failures and turn records into display
 * text. cuerpoDe is the lookup behind the section comparison, and isGenerating feeds the check for
 * a regeneration that has begun. The content functions return new values and leave their arguments
 * as they were.
 */
#include "ui/views/notes/session_note/session_note_rules.h"

#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "services/session/api_service.h"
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
    // A value outside 0 to 4 is neither generating nor final, so one answer cannot be inferred by
    // negating the other.
    return estado == 3 || estado == 4;
}

bool regeneracionEmpezada(const std::optional<models::NotaClinicaDto> &antes, const models::NotaClinicaDto &ahora)
{
    // The page's stand-in note (no id) is no note of the server's.
    if (!antes || antes->id().isEmpty())
        return true;
    if (ahora.numeroVersion() > antes->numeroVersion() || isGenerating(ahora.estado()))
        return true;
    const std::optional<QDateTime> &corrida = ahora.etapas().iniciadaEn();
    // Catches a run that has already ended with the same version number: the state is final again,
    // but its start time differs. If the earlier note had no start time, any start time counts; if
    // the current one has none, the answer is false.
    return corrida && corrida != antes->etapas().iniciadaEn();
}

QString textoDeFalloDeCarga(const std::exception_ptr &failure)
{
    try {
        // An exception_ptr can only be examined by rethrowing it, and it must not be null here.
        // Whatever is not an HttpFailure falls through to the general text below.
        std::rethrow_exception(failure);
    } catch (const core::HttpFailure &http) {
        return ApiService::messageFrom(http);
    } catch (...) {
    }
    return QStringLiteral("El servidor respondió algo que no se pudo leer.");
}

QString textoLeido(QString plainText)
{
    // U+FFFC is the character Qt's plain text uses for an embedded image. Trimming comes after the
    // replacement, so a photo at the very start gives "(foto)" without the leading space.
    plainText.replace(QChar(0xFFFC), QStringLiteral(" (foto) "));
    return plainText.trimmed();
}

bool esNoEncontrado(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const core::HttpFailure &http) {
        // The response is optional, so it is tested before its status is read.
        return http.kind() == core::HttpFailureKind::badResponse && http.response() && http.response()->status == 404;
    } catch (...) {
    }
    return false;
}

std::optional<QString> cuerpoDe(const models::ContenidoNotaDto &contenido, const QString &codigo)
{
    for (const models::SeccionNotaDto &seccion : contenido.secciones())
        if (seccion.codigo() == codigo)
            return seccion.cuerpo();
    return std::nullopt;
}

QSet<QString> seccionesCambiadas(const models::ContenidoNotaDto &desde, const models::ContenidoNotaDto &hasta)
{
    QSet<QString> cambiadas;
    for (const models::SeccionNotaDto &seccion : hasta.secciones()) {
        // A missing section and an empty one differ here: a new section with an empty body still
        // counts as changed.
        const std::optional<QString> antes = cuerpoDe(desde, seccion.codigo());
        if (!antes || antes->trimmed() != seccion.cuerpo().trimmed())
            cambiadas.insert(seccion.codigo());
    }
    // The first pass cannot see sections that were removed. From {A: "x", B: "y"} to {A: "x ", C:
    // "z"}, it adds C, and this pass adds B.
    for (const models::SeccionNotaDto &seccion : desde.secciones())
        if (!cuerpoDe(hasta, seccion.codigo()))
            cambiadas.insert(seccion.codigo());
    return cambiadas;
}

models::ContenidoNotaDto conSecciones(const models::ContenidoNotaDto &base, const models::ContenidoNotaDto &propias,
                                      const QSet<QString> &codigos)
{
    QList<models::SeccionNotaDto> secciones = base.secciones();
    // A code in `codigos` that `propias` lacks changes nothing, so a section cannot be removed
    // this way.
    for (const models::SeccionNotaDto &propia : propias.secciones()) {
        if (!codigos.contains(propia.codigo()))
            continue;
        bool puesta = false;
        for (models::SeccionNotaDto &seccion : secciones)
            if (seccion.codigo() == propia.codigo()) {
                seccion = seccion.withCuerpo(propia.cuerpo());
                puesta = true;
            }
        if (!puesta)
            secciones.append(propia);
    }
    return base.withSecciones(secciones);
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
    // Each cast relies on kind() matching the event's real type. A new kind that carries a session
    // needs its own case, or it is reported as having none.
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

// The request is taken by value so the coroutine owns it while the dialog is open.
core::Task<> showFailure(core::DialogService *dialogs, core::DialogRequest request)
{
    co_await dialogs->showDialog(request);
}

core::Task<bool> leaveAllowed()
{
    co_return true;
}

} // namespace session_note
