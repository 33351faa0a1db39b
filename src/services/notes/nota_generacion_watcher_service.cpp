#include "services/notes/nota_generacion_watcher_service.h"

#include "core/app_time.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"

#include <QVariantMap>

namespace {

const QString kOwner = QStringLiteral("watcher");

} // namespace

NotaGeneracionWatcherService::NotaGeneracionWatcherService(core::Scheduler &scheduler, QObject *parent)
    : QObject(parent), _hub(core::locator().get<NotasHubService>()),
      _sesiones(core::locator().get<SesionesApiService>()), _snackbar(core::locator().get<core::SnackbarService>()),
      _navigation(core::locator().get<core::NavigationService>()), _scheduler(scheduler)
{
    connect(&_hub, &NotasHubService::events, this,
            [this](const std::shared_ptr<const NotaHubEvent> &event) { _onEvent(event); });
}

NotaGeneracionWatcherService::NotaGeneracionWatcherService() : NotaGeneracionWatcherService(core::appScheduler()) {}

NotaGeneracionWatcherService::~NotaGeneracionWatcherService() = default;

core::Task<> NotaGeneracionWatcherService::watch(QString sesionId, std::optional<QString> pacienteNombre)
{
    const auto alive = _alive.guard();
    const QString trimmed = pacienteNombre ? pacienteNombre->trimmed() : QString();
    const QString name = trimmed.isEmpty() ? QStringLiteral("tu paciente") : trimmed;
    // A second watch of the session replaces the name and keeps its place.
    if (!_pendientes.contains(sesionId))
        _order.append(sesionId);
    _pendientes.insert(sesionId, name);

    // The answer does not matter: polling covers a join that failed.
    co_await _hub.join(sesionId, kOwner);
    if (!alive)
        co_return;
    if (!_timer.isActive())
        _timer = _scheduler.every(pollIntervalMs, [this] { _tick(); });
}

void NotaGeneracionWatcherService::_tick()
{
    const QStringList sesiones = _order;
    for (const QString &sesionId : sesiones)
        core::spawn(_pollNota(sesionId), "NotaGeneracionWatcherService.poll");
}

core::Task<> NotaGeneracionWatcherService::_pollNota(QString sesionId)
{
    if (!_pendientes.contains(sesionId))
        co_return;
    const auto alive = _alive.guard();
    std::optional<models::NotaClinicaDto> nota;
    try {
        nota = co_await _sesiones.getNota(sesionId);
    } catch (...) {
        // The next tick tries again.
        co_return;
    }
    if (!alive || !nota)
        co_return;
    if (nota->isFinished())
        _done(sesionId, true);
    else if (nota->isFailed())
        _done(sesionId, false);
}

void NotaGeneracionWatcherService::_onEvent(const std::shared_ptr<const NotaHubEvent> &event)
{
    if (event->kind() == NotaHubEventKind::lista)
        _done(static_cast<const NotaListaEvent &>(*event).sesionId, true);
    else if (event->kind() == NotaHubEventKind::error)
        _done(static_cast<const NotaErrorEvent &>(*event).sesionId, false);
}

void NotaGeneracionWatcherService::forgetAccount()
{
    const QStringList watched = _order;
    _order.clear();
    _pendientes.clear();
    _timer.cancel();
    for (const QString &sesionId : watched)
        core::spawn(_hub.leave(sesionId, kOwner), "NotaGeneracionWatcherService.leave");
}

void NotaGeneracionWatcherService::_done(const QString &sesionId, bool ok)
{
    // Whichever of the hub and the poll reports first announces the note;
    // the other finds nothing left to do.
    if (!_pendientes.contains(sesionId))
        return;
    const QString name = _pendientes.take(sesionId);
    _order.removeAll(sesionId);

    // The note screen's own hold on the room, if any, keeps it joined.
    core::spawn(_hub.leave(sesionId, kOwner), "NotaGeneracionWatcherService.leave");
    if (_pendientes.isEmpty())
        _timer.cancel();

    const QString message = ok ? QStringLiteral("La nota de ") + name + QStringLiteral(" está lista")
                               : QStringLiteral("No se pudo generar la nota de ") + name;
    _snackbar.showSnackbar(message, QString(), std::nullopt, QStringLiteral("Ver nota"), [this, sesionId] {
        core::spawn(_openNote(sesionId), "NotaGeneracionWatcherService.openNote");
    });
}

core::Task<> NotaGeneracionWatcherService::_openNote(QString sesionId)
{
    const QVariantMap arguments{{QStringLiteral("sesionId"), sesionId}};
    co_await _navigation.navigateTo(QString::fromLatin1(noteRoute), arguments);
}

#include "moc_nota_generacion_watcher_service.cpp"
